#include "support/trace_file.h"

#include "support/temp_dir.h"

#include <cstdio>
#include <sstream>

namespace testsupport {

std::vector<std::string> trace_lines(const std::filesystem::path& trace) {
    std::istringstream in(read_file(trace));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::vector<std::string> trace_calls(const std::filesystem::path& trace, const std::string& function) {
    std::vector<std::string> out;
    for (const std::string& l : trace_lines(trace)) {
        std::size_t sp = l.find(' ');
        std::string rest = sp == std::string::npos ? l : l.substr(sp + 1);
        // The added space keeps "DialogBox" from matching "DialogBoxParam 1"; the second test
        // takes a call without arguments.
        if (rest.rfind(function + " ", 0) == 0 || rest == function) out.push_back(rest);
    }
    return out;
}

std::vector<std::string> trace_order(const std::filesystem::path& trace, const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    for (const std::string& l : trace_lines(trace)) {
        // Without a space, find gives npos, and npos + 1 wraps to 0, so the whole line is kept.
        std::string call = l.substr(l.find(' ') + 1);
        for (const std::string& c : calls)
            if (call.rfind(c, 0) == 0) out.push_back(call.substr(0, call.find(' ')));
    }
    return out;
}

::testing::AssertionResult ReadsInOrder(const std::vector<std::string>& trace, const std::vector<std::string>& expected) {
    auto words = [](const std::string& l) {
        std::istringstream in(l);
        std::vector<std::string> w;
        for (std::string x; in >> x;) w.push_back(x);
        return w;
    };
    auto matches = [&](const std::string& line, const std::string& want) {
        std::vector<std::string> got = words(line), pattern = words(want);
        bool open_end = !pattern.empty() && pattern.back() == "...";
        if (open_end) pattern.pop_back();
        if (open_end ? got.size() < pattern.size() : got.size() != pattern.size()) return false;
        for (std::size_t i = 0; i < pattern.size(); ++i)
            if (pattern[i] != "_" && pattern[i] != got[i]) return false;
        return true;
    };
    std::size_t at = 0;
    for (const std::string& want : expected) {
        while (at < trace.size() && !matches(trace[at], want)) ++at;
        if (at == trace.size()) {
            auto failure = ::testing::AssertionFailure()
                           << "no line \"" << want << "\" in its place; expected, in order:\n";
            for (const std::string& e : expected) failure << "  " << e << "\n";
            failure << "the trace:\n";
            for (const std::string& l : trace) failure << "  " << l << "\n";
            return failure;
        }
        ++at;
    }
    return ::testing::AssertionSuccess();
}

std::optional<Placed> only_move(const std::filesystem::path& trace) {
    std::vector<std::string> moves = trace_calls(trace, "MoveWindow");
    Placed p;
    // %*s skips the window handle and is not counted, so four numbers read make 4.
    if (moves.size() != 1 || std::sscanf(moves[0].c_str(), "MoveWindow %*s %d %d %d %d", &p.x, &p.y, &p.cx, &p.cy) != 4)
        return std::nullopt;
    return p;
}

}  // namespace testsupport
