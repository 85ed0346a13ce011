#include "trace/trace.h"

#include "session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace platform::trace {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
std::unique_ptr<std::FILE, FileCloser> g_file;

// Calls made before there is a session are stamped 0.
Millis clock_now() { return has_session() ? session().backend().now() : 0; }

}  // namespace

bool open(const std::string& path, std::string& error, bool append) {
    // Opened without blocking: a FIFO that nobody reads is refused at once,
    // not waited on with the ending signals held back.  Written blocking,
    // as a file is.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                    0666);
    if (fd < 0 && errno == ENXIO) {
        error = "cannot write the trace file " + path + ": it is a FIFO that nothing reads";
        return false;
    }
    int flags = fd < 0 ? -1 : ::fcntl(fd, F_GETFL);
    std::FILE* f = flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : ::fdopen(fd, "w");
    if (!f) {
        if (fd >= 0) ::close(fd);
        error = "cannot write the trace file " + path;
        return false;
    }
    g_file.reset(f);
    return true;
}

bool close() {
    if (!g_file) return true;
    // Releasing first turns tracing off, and leaves the fclose below as the only one.
    std::FILE* f = g_file.release();
    // The stream's error flag stays set, so a write that failed many lines ago is still reported
    // here.
    bool ok = !std::ferror(f) && std::fflush(f) == 0;
    // fclose stands first in the test so that the file is closed even when ok is already false.
    return (std::fclose(f) == 0) && ok;
}

bool enabled() { return g_file != nullptr; }

void write_line(const std::string& text) {
    if (!g_file) return;
    std::string line = std::to_string(clock_now()) + " " + text + "\n";
    std::fputs(line.c_str(), g_file.get());
    std::fflush(g_file.get());
}

std::string quote(const char* text) {
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        switch (*p) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // Control bytes become hex, such as \x07, so that a text cannot break its line;
                // bytes from 0x80 on go through unchanged.
                if (*p < 0x20 || *p == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02X", *p);
                    out += buf;
                } else {
                    out += static_cast<char>(*p);
                }
        }
    }
    return out + "\"";
}

Call::Call(const char* function) : on_(enabled()) {
    // The time is taken here, so a line shows when the call began although it is written when the
    // call ends.
    if (on_) line_ = std::to_string(clock_now()) + " " + function;
}

Call& Call::num(long long value) {
    if (on_) line_ += " " + std::to_string(value);
    return *this;
}

Call& Call::hex(unsigned long value) {
    if (on_) {
        char buf[16];
        std::snprintf(buf, sizeof buf, " 0x%08lX", value);
        line_ += buf;
    }
    return *this;
}

Call& Call::text(LPCSTR value) {
    if (!on_) return *this;
    // This comes before any read through the pointer: a resource number is no address. A null
    // value is written as 0.
    if (IS_INTRESOURCE(value))
        line_ += " " + std::to_string(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(value)));
    else
        line_ += " " + quote(value);
    return *this;
}

Call& Call::secret() {
    if (on_) line_ += " \"***\"";
    return *this;
}

Call& Call::handle_value(WORD value) {
    if (on_) {
        char buf[16];
        std::snprintf(buf, sizeof buf, " 0x%04X", value);
        line_ += buf;
    }
    return *this;
}

Call& Call::ptr(const void* p, const char* what) {
    if (on_) line_ += std::string(" ") + (p ? what : "null");
    return *this;
}

void Call::returns(long long value) { finish(std::to_string(value)); }

void Call::returns_handle(WORD value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", value);
    finish(buf);
}

void Call::returns_text(LPCSTR value) { finish(quote(value)); }

void Call::returns_ptr(const void* p, const char* what) { finish(p ? what : "null"); }

void Call::done() { finish(""); }

void Call::finish(const std::string& result) {
    // The file may have been closed since the Call began.
    if (!on_ || !g_file) return;
    line_ += result.empty() ? "\n" : " -> " + result + "\n";
    std::fputs(line_.c_str(), g_file.get());
    // Line by line, so that a run that is killed leaves a whole trace.
    std::fflush(g_file.get());
    // A second result for the same Call is ignored.
    on_ = false;
}

}  // namespace platform::trace
