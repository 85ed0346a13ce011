// The trace of the platform calls that the module makes (ZEMBRAST_TRACE):
// one line a call, "<ms> <Function> <arguments> -> <result>", numbers in
// decimal, texts in double quotes, handles in 0x hex.  A call is written
// when its result is known:
//
//     trace::Call("SetTimer").handle(hwnd).num(id).num(elapse).returns(result);
//
// Password texts never reach the file: secret() writes "***".
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace platform::trace {

// Opens the trace file for this run (after what it holds, with `append`:
// a lock holder's drawing goes on with its run's); false with a reason
// when it cannot.
bool open(const std::string& path, std::string& error, bool append = false);
// Whether every line of the trace reached the file.
bool close();
bool enabled();
// Writes one line of the platform's own, after the time (route.h).
void write_line(const std::string& text);

class Call {
public:
    explicit Call(const char* function);
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    Call& num(long long value);
    Call& hex(unsigned long value);  // a bit mask, as 0x hex
    Call& text(LPCSTR value);        // a text, or a resource number
    Call& secret();
    template <class Kind>
    Call& handle(Win16Handle<Kind> h) { return handle_value(h.value); }
    Call& handle_value(WORD value);
    Call& ptr(const void* p, const char* what = "proc");  // a pointer: what it is, or null

    void returns(long long value);
    template <class Kind>
    void returns(Win16Handle<Kind> h) { returns_handle(h.value); }
    void returns_handle(WORD value);
    void returns_text(LPCSTR value);
    void returns_ptr(const void* p, const char* what = "proc");
    void done();  // a call without a result

private:
    void finish(const std::string& result);
    bool on_;
    std::string line_;
};

// Quotes a text the way the trace writes it (for tests and messages).
std::string quote(const char* text);

}  // namespace platform::trace
