#include "support/recipes.h"

#include "support/temp_dir.h"

#include <sstream>

namespace testsupport {

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The lines, each command with its continued lines (ending in a backslash)
// joined by one space.
std::vector<std::string> joined(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    std::string pending;
    for (const std::string& raw : lines) {
        std::string line = trimmed(raw);
        bool continued = !line.empty() && line.back() == '\\';
        if (continued) line = trimmed(line.substr(0, line.size() - 1));
        pending += (pending.empty() || line.empty() ? "" : " ") + line;
        if (!continued) {
            if (!pending.empty()) out.push_back(pending);
            pending.clear();
        }
    }
    if (!pending.empty()) out.push_back(pending);
    return out;
}

// The command without a comment after it (two spaces and a #) and without
// the "&" that would put it in the background.
std::string without_tail(std::string command) {
    size_t comment = command.find("  #");
    if (comment != std::string::npos) command = trimmed(command.substr(0, comment));
    if (!command.empty() && command.back() == '&') command = trimmed(command.substr(0, command.size() - 1));
    return command;
}

}  // namespace

std::vector<std::string> readme_commands() {
    std::vector<std::string> block, out;
    bool in_block = false;
    for (const std::string& line : lines_of(read_file(SOURCE_DIR "/README.md"))) {
        if (line.rfind("```", 0) == 0) {
            if (in_block)
                for (const std::string& c : joined(block)) out.push_back(without_tail(c));
            in_block = !in_block;
            block.clear();
        } else if (in_block) {
            block.push_back(line);
        }
    }
    return out;
}

std::string readme_recipe(const std::string& start) {
    for (const std::string& c : readme_commands())
        if (c.rfind(start, 0) == 0) return c;
    return "";
}

std::string recipe_with(std::string recipe, const std::vector<std::pair<std::string, std::string>>& changes) {
    for (const auto& [from, to] : changes) {
        size_t at = recipe.find(from);
        if (at == std::string::npos) return "";
        recipe.replace(at, from.size(), to);
    }
    return recipe;
}

std::vector<std::string> manual_recipes() {
    std::vector<std::string> out, block;
    bool hosts = false, in_block = false;
    for (std::string line : lines_of(read_file(SOURCE_DIR "/docs/zembrast.6"))) {
        if (line.rfind(".SH", 0) == 0) hosts = line == ".SH HOSTS";
        if (!hosts) continue;
        if (line == ".nf") {
            in_block = true;
            block.clear();
        } else if (line == ".fi") {
            in_block = false;
            bool file = false;
            for (const std::string& l : block) file = file || l.rfind("programs:", 0) == 0;
            if (!file)
                for (const std::string& c : joined(block)) out.push_back(without_tail(c));
        } else if (in_block) {
            // roff's escapes: \- a minus, \\ a backslash, \e a backslash.
            std::string plain;
            for (size_t i = 0; i < line.size(); ++i) {
                if (line[i] == '\\' && i + 1 < line.size() &&
                    (line[i + 1] == '-' || line[i + 1] == '\\' || line[i + 1] == 'e')) {
                    plain += line[i + 1] == '-' ? '-' : '\\';
                    ++i;
                } else {
                    plain += line[i];
                }
            }
            block.push_back(plain);
        }
    }
    return out;
}

}  // namespace testsupport
