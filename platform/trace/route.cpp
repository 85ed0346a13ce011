#include "trace/route.h"

#include "session.h"
#include "trace/trace.h"
#include "user/dialog.h"
#include "user/input.h"
#include "user/keyboard.h"

#include <strings.h>

#include <cstdio>

namespace platform::trace {

namespace detail {
bool g_route = false;
}

void set_route(bool on) { detail::g_route = on; }

namespace {

std::string hex16(WORD v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

std::string hex32(unsigned long v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08lX", v & 0xFFFFFFFFul);
    return buf;
}

bool is_password_field(HWND hwnd) {
    const user::Window* w = has_session() ? session().windows.get(hwnd) : nullptr;
    return w && w->wclass && ::strcasecmp(w->wclass->name.c_str(), "edit") == 0 && (w->style & ES_PASSWORD);
}

// The keys that choose what a character key types (AltGr its third level).
bool is_modifier(WORD vk) {
    return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_RMENU || vk == VK_CAPITAL;
}

// What a line about a key typed into a password field may tell: that a key
// went there, never which.  Its message tells the key in wParam and its
// scan code in lParam (the dialog asks the field about it with
// WM_GETDLGCODE), so both are masked; the Shift, AltGr and Caps Lock
// around a character and the keys let go would tell its letter case or
// level, so those lines are left out: each character reads the same.
enum class Secrecy { Open, Masked, Hidden };

Secrecy secrecy(HWND hwnd, UINT msg, WPARAM wParam) {
    bool keyish = (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || msg == WM_GETDLGCODE;
    if (!keyish || !is_password_field(hwnd)) return Secrecy::Open;
    bool let_go = msg == WM_KEYUP || msg == WM_SYSKEYUP;
    bool key = msg != WM_CHAR && msg != WM_SYSCHAR;
    return let_go || (key && is_modifier(static_cast<WORD>(wParam))) ? Secrecy::Hidden : Secrecy::Masked;
}

// Writes a line about a message, as open as its secrecy lets it be.
void message_line(std::string head, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Secrecy how = secrecy(hwnd, msg, wParam);
    if (how == Secrecy::Hidden) return;
    head += " " + message_name(msg);
    if (how == Secrecy::Masked) head += " *** ***";
    else head += " " + std::to_string(wParam) + " " + hex32(static_cast<unsigned long>(lParam));
    write_line(head);
}

const char* filter_name(INT code) {
    switch (code) {
        case MSGF_DIALOGBOX: return "MSGF_DIALOGBOX";
        case MSGF_MESSAGEBOX: return "MSGF_MESSAGEBOX";
        case MSGF_MENU: return "MSGF_MENU";
        default: return nullptr;
    }
}

std::string filter_code(INT code) {
    const char* name = filter_name(code);
    return name ? name : std::to_string(code);
}

const char* button_name(MouseButton b) {
    switch (b) {
        case MouseButton::Left: return "left";
        case MouseButton::Right: return "right";
        case MouseButton::Middle: return "middle";
    }
    return "?";
}

std::string pos(Point p) { return " " + std::to_string(p.x) + " " + std::to_string(p.y); }

}  // namespace

bool typing_secret(HWND char_target) {
    return has_session() && (is_password_field(session().windows.focus()) || is_password_field(char_target));
}

void route_event(const InputEvent& ev, bool secret) {
    using Type = InputEvent::Type;
    if (secret && (ev.type == Type::KeyUp || (ev.type == Type::KeyDown && is_modifier(ev.vk)))) return;
    std::string key = secret ? std::string(" ***") : " " + std::to_string(ev.vk ? ev.vk : ev.ch);
    std::string s = "> event ";
    switch (ev.type) {
        case Type::MouseMove: s += "move" + pos(ev.pos); break;
        case Type::ButtonDown: s += std::string("button-down ") + button_name(ev.button) + pos(ev.pos); break;
        case Type::ButtonUp: s += std::string("button-up ") + button_name(ev.button) + pos(ev.pos); break;
        case Type::KeyDown: s += (ev.vk ? "key-down" : "char") + key; break;
        case Type::KeyUp: s += "key-up" + key; break;
        case Type::Wheel: s += "wheel " + std::to_string(ev.wheel); break;
        case Type::FocusLost: s += "focus-lost"; break;
        case Type::FocusGained: s += "focus-gained"; break;
        case Type::Close: s += "close"; break;
        case Type::Terminate: s += "terminate"; break;
        case Type::ScreenResized: s += "screen-resized"; break;
    }
    write_line(s);
}

void route_held(Millis until) { write_line("> held until " + std::to_string(until)); }

void route_tick(HWND hwnd, UINT id, Millis due) {
    write_line("> event tick " + hex16(hwnd.value) + " " + std::to_string(id) + " due " + std::to_string(due));
}

void route_message(const MSG& m) {
    message_line("> message " + hex16(m.hwnd.value), m.hwnd, m.message, m.wParam, m.lParam);
}

void route_filter(INT code, const MSG& m) {
    message_line("> filter " + filter_code(code) + " " + hex16(m.hwnd.value), m.hwnd, m.message, m.wParam, m.lParam);
}

void route_filter_took(INT code, const MSG& m) {
    if (secrecy(m.hwnd, m.message, m.wParam) != Secrecy::Hidden)
        write_line("> filter " + filter_code(code) + " took it");
}

void route_window(HWND hwnd, const char* class_name, WNDPROC proc, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The dialog class's procedure writes the dialog's own line.
    if (proc == user::DialogWindowProc) return;
    message_line("> window " + hex16(hwnd.value) + " " + quote(class_name), hwnd, msg, wParam, lParam);
}

void route_dialog(HWND hwnd, const std::string& name, UINT msg, WPARAM wParam, LPARAM lParam) {
    message_line("> dialog " + hex16(hwnd.value) + " " + name, hwnd, msg, wParam, lParam);
}

void route_timer_proc(HWND hwnd, UINT id) {
    write_line("> timer-proc " + hex16(hwnd.value) + " " + std::to_string(id));
}

std::string message_name(UINT msg) {
    struct Name {
        UINT msg;
        const char* name;
    };
    static constexpr Name kNames[] = {
        {WM_NULL, "WM_NULL"},
        {WM_CREATE, "WM_CREATE"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_MOVE, "WM_MOVE"},
        {WM_SIZE, "WM_SIZE"},
        {WM_ACTIVATE, "WM_ACTIVATE"},
        {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_KILLFOCUS, "WM_KILLFOCUS"},
        {WM_ENABLE, "WM_ENABLE"},
        {WM_SETTEXT, "WM_SETTEXT"},
        {WM_GETTEXT, "WM_GETTEXT"},
        {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"},
        {WM_PAINT, "WM_PAINT"},
        {WM_CLOSE, "WM_CLOSE"},
        {WM_QUIT, "WM_QUIT"},
        {WM_ERASEBKGND, "WM_ERASEBKGND"},
        {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
        {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
        {WM_SETCURSOR, "WM_SETCURSOR"},
        {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
        {WM_NEXTDLGCTL, "WM_NEXTDLGCTL"},
        {WM_NCCREATE, "WM_NCCREATE"},
        {WM_NCDESTROY, "WM_NCDESTROY"},
        {WM_NCHITTEST, "WM_NCHITTEST"},
        {WM_NCPAINT, "WM_NCPAINT"},
        {WM_NCACTIVATE, "WM_NCACTIVATE"},
        {WM_GETDLGCODE, "WM_GETDLGCODE"},
        {WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"},
        {WM_KEYDOWN, "WM_KEYDOWN"},
        {WM_KEYUP, "WM_KEYUP"},
        {WM_CHAR, "WM_CHAR"},
        {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
        {WM_SYSKEYUP, "WM_SYSKEYUP"},
        {WM_SYSCHAR, "WM_SYSCHAR"},
        {WM_INITDIALOG, "WM_INITDIALOG"},
        {WM_COMMAND, "WM_COMMAND"},
        {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
        {WM_TIMER, "WM_TIMER"},
        {WM_HSCROLL, "WM_HSCROLL"},
        {WM_VSCROLL, "WM_VSCROLL"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
        {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
        {WM_LBUTTONUP, "WM_LBUTTONUP"},
        {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
        {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
        {WM_RBUTTONUP, "WM_RBUTTONUP"},
        {WM_RBUTTONDBLCLK, "WM_RBUTTONDBLCLK"},
        {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"},
        {WM_MBUTTONUP, "WM_MBUTTONUP"},
        {WM_MBUTTONDBLCLK, "WM_MBUTTONDBLCLK"},
        {user::WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
    };
    for (const Name& n : kNames)
        if (n.msg == msg) return n.name;
    // A message the module registered, by its text.
    const std::string* registered = has_session() ? session().atoms.name(msg) : nullptr;
    if (registered) return quote(registered->c_str());
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(msg));
    return buf;
}

}  // namespace platform::trace
