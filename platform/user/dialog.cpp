#include "user/dialog.h"

#include "base/say.h"
#include "gdi/font.h"
#include "kernel/ansi.h"
#include "kernel/resource.h"
#include "session.h"
#include "trace/route.h"
#include "trace/trace.h"
#include "user/controls/controls.h"

#include <algorithm>
#include <cstdio>

namespace platform::user {

namespace {

// The dialog being made, until its window has a handle to be found by.
Dialog* g_pending = nullptr;

constexpr int kMsgResult = 0;  // DWL_MSGRESULT: what a message the dialog procedure handled answers

bool is_shown_enabled(Window* w) { return w && w->visible() && w->enabled(); }

// A dialog with a password field: OK given to it, in a saver's run, puts a
// guess (user/guess_delay.h).
bool has_password_field(HWND dialog) {
    Window* dw = session().windows.get(dialog);
    if (!dw) return false;
    return std::any_of(dw->children.begin(), dw->children.end(),
                       [](Window* c) { return is_edit(c->handle) && (c->style & ES_PASSWORD); });
}

// Without a record, as while the window is still being created, messages go straight to
// DefWindowProc.
LRESULT default_dialog_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& s = session();
    Dialog* d = s.dialogs.get(hwnd);
    Window* w = s.windows.get(hwnd);
    if (!d || !w) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_ERASEBKGND: {
            HDC hdc = HDC(wParam);
            RECT rc = Rect{0, 0, w->client.width(), w->client.height()}.to_win16();
            // A system colour's number plus one stands for its brush; the one keeps colour 0 from
            // looking like a null handle.
            FillRect(hdc, &rc, HBRUSH(COLOR_BTNFACE + 1));
            return 1;
        }
        case WM_CLOSE: {
            // Close from the system menu, and Alt+F4, are Cancel.
            HWND cancel = GetDlgItem(hwnd, IDCANCEL);
            // Nothing is destroyed here: the dialog's procedure gets the command and decides. The
            // handle is null when there is no such control.
            SendMessage(hwnd, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel.value, BN_CLICKED));
            return 0;
        }
        case WM_ACTIVATE:
            // Leaving, the dialog remembers which control had the focus. Coming back, it returns
            // there if the control is still visible, enabled and its child, else to the first tab
            // stop, else to the dialog itself.
            if (wParam == WA_INACTIVE) {
                HWND f = s.windows.focus();
                if (f && IsChild(hwnd, f)) d->focus = f;
            } else {
                Window* f = s.windows.get(d->focus);
                HWND target = is_shown_enabled(f) && IsChild(hwnd, d->focus) ? d->focus : s.dialogs.next_tab_stop(hwnd, nullptr, false);
                if (target) s.dialogs.focus_control(target);
                else s.windows.set_focus(hwnd);
            }
            return 0;
        case WM_SETFOCUS: {
            HWND target = s.dialogs.next_tab_stop(hwnd, nullptr, false);
            if (target) s.dialogs.focus_control(target);
            return 0;
        }
        case WM_NEXTDLGCTL: {
            // A nonzero low word of lParam makes wParam the control to go to; otherwise wParam
            // gives the direction, nonzero for backwards.
            HWND target = LOWORD(lParam) ? HWND(wParam) : s.dialogs.next_tab_stop(hwnd, s.windows.focus(), wParam != 0);
            if (target && IsChild(hwnd, target)) s.dialogs.focus_control(target);
            return 0;
        }
        case DM_GETDEFID:
            return d->def_id ? MAKELRESULT(d->def_id, DC_HASDEFID) : 0;
        case DM_SETDEFID:
            s.dialogs.set_default(*d, wParam);
            return TRUE;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& dialogs = session().dialogs;
    Dialog* d = dialogs.get(hwnd);
    if (!d && g_pending) {
        d = g_pending;
        d->hwnd = hwnd;
    }
    if (d && d->proc && dialogs.get(hwnd)) {
        if (trace::route_on()) trace::route_dialog(hwnd, d->name, msg, wParam, lParam);
        SetWindowLong(hwnd, kMsgResult, 0);
        // The wait a wrong guess costs begins as it is compared, before its
        // notice can be dismissed.
        if (auto& guesses = session().guesses; msg == WM_COMMAND && wParam == IDOK && guesses.guards() &&
                                               has_password_field(hwnd)) {
            guesses.guessed(session().backend().now());
            session().backend().guessed();
        }
        BOOL handled = d->proc(hwnd, msg, wParam, lParam);
        if (!dialogs.get(hwnd)) return handled;
        if (msg == WM_INITDIALOG) return handled;
        // A message the procedure handled answers what it set, 0 unless it
        // set something: a deactivation it handled is refused.
        if (handled) return GetWindowLong(hwnd, kMsgResult);
    }
    return default_dialog_proc(hwnd, msg, wParam, lParam);
}

Dialog* Dialogs::get(HWND hwnd) const {
    auto it = dialogs_.find(hwnd.value);
    return it == dialogs_.end() ? nullptr : it->second.get();
}

// Climbs from a control through its parents to the nearest dialog. It stops at a window that is
// not a child, so an owner's dialog is not taken for this one's.
Dialog* Dialogs::of(HWND hwnd) const {
    auto& wm = session().windows;
    for (Window* w = wm.get(hwnd); w; w = w->is_child() ? w->parent : nullptr)
        if (Dialog* d = get(w->handle)) return d;
    return nullptr;
}

const gdi::Font* Dialogs::font_for(HWND control) const {
    if (Dialog* d = of(control); d && d->font) return d->font;
    return session().gdi.fonts.get("System", 8, true);
}

void Dialogs::forget(HWND hwnd) { dialogs_.erase(hwnd.value); }

HWND Dialogs::create(HINSTANCE instance, std::span<const BYTE> bytes, HWND owner, DLGPROC proc, LPARAM init,
                     std::string name) {
    auto& s = session();
    auto& wm = s.windows;
    std::optional<DialogTemplate> t = parse_template(bytes);
    if (!t) return nullptr;
    const gdi::Font* font = (t->style & DS_SETFONT) ? s.gdi.fonts.get(t->face, t->points, true) : font_for(nullptr);
    if (!font) {
        say(s.gdi.fonts.error());
        return nullptr;
    }
    auto owned = std::make_unique<Dialog>();
    Dialog& d = *owned;
    d.proc = proc;
    d.name = std::move(name);
    d.font = font;
    d.units = {font->average_width(), font->height()};
    auto px = [&](INT v, bool across) { return across ? v * d.units.cx / 4 : v * d.units.cy / 8; };

    // The template places the client area, from the owner's client area.
    Window* ow = wm.get(owner);
    Point origin = ow && !(t->style & DS_ABSALIGN) ? Point{ow->client.left, ow->client.top} : Point{0, 0};
    Rect client = Rect::from_size(origin.x + px(t->x, true), origin.y + px(t->y, false), px(t->cx, true), px(t->cy, false));
    DWORD ex_style = (t->style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
    Rect frame = wm.client_to_frame(t->style & ~WS_VISIBLE, ex_style, client);
    // All of it on the screen.
    Rect screen = wm.desktop()->rect;
    int dx = std::min(0, screen.right - frame.right), dy = std::min(0, screen.bottom - frame.bottom);
    frame = frame.offset(dx, dy);
    frame = frame.offset(std::max(0, screen.left - frame.left), std::max(0, screen.top - frame.top));

    CreateParams p;
    p.ex_style = ex_style;
    p.class_name = t->cls.empty() ? kDialogClass : t->cls.c_str();
    p.title = t->caption.c_str();
    p.style = t->style & ~WS_VISIBLE;
    p.x = frame.left, p.y = frame.top, p.cx = frame.width(), p.cy = frame.height();
    p.parent = owner;
    p.instance = instance;
    g_pending = &d;
    HWND hwnd = wm.create(p);
    g_pending = nullptr;
    trace_created(p, hwnd);  // the dialog's own window, made for the module
    if (!hwnd) return nullptr;
    d.hwnd = hwnd;
    dialogs_.emplace(hwnd.value, std::move(owned));

    for (const ItemTemplate& item : t->items) {
        CreateParams c;
        c.class_name = item.cls.c_str();
        c.title = item.text.c_str();
        c.style = item.style | WS_CHILD;
        c.x = px(item.x, true), c.y = px(item.y, false), c.cx = px(item.cx, true), c.cy = px(item.cy, false);
        c.parent = hwnd;
        c.menu = HMENU(item.id);
        c.instance = instance;
        if (!wm.create(c)) {
            wm.destroy(hwnd);
            forget(hwnd);
            return nullptr;
        }
        if (Dialog* dd = get(hwnd); dd && !dd->def_id && item.cls == "button" && (item.style & 0x0F) == BS_DEFPUSHBUTTON)
            dd->def_id = item.id;
    }
    if (!get(hwnd)->def_id) get(hwnd)->def_id = IDOK;

    HWND first = next_tab_stop(hwnd, nullptr, false);
    if (wm.send(hwnd, WM_INITDIALOG, first.value, init) && get(hwnd)) {
        HWND target = next_tab_stop(hwnd, nullptr, false);
        if (target) {
            if (Window* dw = wm.get(hwnd); dw && dw->visible()) focus_control(target);
            else get(hwnd)->focus = target;
        }
    }
    if (!wm.get(hwnd)) return nullptr;
    if (t->style & WS_VISIBLE) wm.show(hwnd, true, true);
    // A dialog made during a wrong guess's wait, its notice, shows the wait.
    s.guesses.grey_until_over(hwnd);
    return hwnd;
}

INT Dialogs::run_modal(HWND dialog, HWND owner, INT filter_code) {
    auto& s = session();
    auto& wm = s.windows;
    Window* ow = wm.get(owner);
    // An owner that was already disabled is left so, and is not enabled at the end either.
    bool disabled_owner = ow && ow->enabled();
    if (disabled_owner) wm.enable(owner, false);
    if (Window* w = wm.get(dialog); w && !w->visible()) wm.show(dialog, true, true);

    for (;;) {
        Dialog* d = get(dialog);
        // Checked before waiting, so a dialog ended during WM_INITDIALOG returns its result
        // without needing another message.
        if (!d || d->ended) break;
        MSG msg;
        s.queue.get(msg, nullptr, 0, 0, MessageQueue::Mode::Wait);
        if (msg.message == WM_QUIT) {
            // The quit message has been taken from the queue here, so it is posted again;
            // otherwise the outer loop would never see it.
            s.queue.post_quit(static_cast<INT>(msg.wParam));  // for the loop outside
            break;
        }
        // The help viewer stands for a program of its own: its messages are
        // not this task's to filter (F1 there is the viewer's).
        if (s.help.owns(msg.hwnd)) {
            s.input.translate(msg);
            DispatchMessage(&msg);
            continue;
        }
        // A nonzero answer from the hook means it has dealt with the message, which then goes no
        // further.
        if (s.hooks.call(static_cast<INT>(filter_code), &msg)) continue;
        // False means the message belongs to a window outside the dialog; it still has to be
        // delivered from this loop.
        if (!dialog_message(dialog, msg)) {
            s.input.translate(msg);
            DispatchMessage(&msg);
        }
    }
    Dialog* d = get(dialog);
    // -1 stands for a dialog that went away, or a loop that quit, without EndDialog.
    INT result = d && d->ended ? d->result : -1;
    // The owner is enabled before the dialog is destroyed, so that it can take the activation when
    // the dialog's window goes.
    if (disabled_owner && wm.get(owner)) wm.enable(owner, true);
    if (wm.get(dialog)) wm.destroy(dialog);
    forget(dialog);
    return result;
}

// Sets the mark and the result but leaves the window standing, since this is usually called from
// inside the dialog's own procedure; run_modal destroys it after that call has returned.
void Dialogs::end(HWND dialog, INT result) {
    if (Dialog* d = get(dialog)) {
        d->ended = true;
        d->result = result;
    }
}

// Goes once round the dialog's direct children. With four children and from at index 1, forwards
// tries 2, 3, 0, 1 and backwards 0, 3, 2, 1, so a lone tab stop finds itself. When from is not
// among them, the search starts at the first child, or at the last when going backwards.
HWND Dialogs::next_tab_stop(HWND dialog, HWND from, bool backwards) const {
    Window* dw = session().windows.get(dialog);
    if (!dw) return nullptr;
    const auto& c = dw->children;
    auto stop = [](Window* w) { return w->visible() && w->enabled() && (w->style & WS_TABSTOP); };
    std::size_t n = c.size();
    std::size_t at = n;
    for (std::size_t i = 0; i < n; ++i)
        if (c[i]->handle == from) at = i;
    for (std::size_t k = 1; k <= n; ++k) {
        std::size_t i = at == n ? (backwards ? n - k : k - 1) : (backwards ? (at + n - k) % n : (at + k) % n);
        if (stop(c[i])) return c[i]->handle;
    }
    return nullptr;
}

HWND Dialogs::next_in_group(HWND dialog, HWND from, bool backwards) const {
    Window* dw = session().windows.get(dialog);
    if (!dw) return nullptr;
    const auto& c = dw->children;
    std::size_t n = c.size(), at = n;
    for (std::size_t i = 0; i < n; ++i)
        if (c[i]->handle == from) at = i;
    if (at == n) return nullptr;
    // The group: from its first control (WS_GROUP) to the next one's.
    std::size_t first = at;
    while (first > 0 && !(c[first]->style & WS_GROUP)) --first;
    // Starts after the control itself, so its own WS_GROUP does not end the group.
    std::size_t last = at + 1;
    while (last < n && !(c[last]->style & WS_GROUP)) ++last;
    std::size_t size = last - first;
    for (std::size_t k = 1; k < size; ++k) {
        // Wraps within the group: with first 2, size 3 and at 3, forwards tries 4 then 2,
        // backwards 2 then 4. If no other control qualifies, from is returned.
        std::size_t i = first + (backwards ? (at - first + size - k) % size : (at - first + k) % size);
        if (c[i]->visible() && c[i]->enabled() && !is_static(c[i]->handle)) return c[i]->handle;
    }
    return from;
}

void Dialogs::focus_control(HWND control) {
    auto& s = session();
    s.windows.set_focus(control);
    // Coming to an edit field by the keyboard selects all of it.
    if (is_edit(control)) s.windows.send(control, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
}

// Null when def_id names no push button, as can happen with an id that was set but has no control.
HWND Dialogs::default_button(const Dialog& d) const {
    Window* dw = session().windows.get(d.hwnd);
    if (!dw) return nullptr;
    for (Window* c : dw->children)
        if (c->id == d.def_id && is_push_button(c->handle)) return c->handle;
    return nullptr;
}

void Dialogs::set_default(Dialog& d, WORD id) {
    auto& wm = session().windows;
    // Looked up before def_id changes, because default_button goes by that field.
    HWND old = default_button(d);
    d.def_id = id;
    HWND now = default_button(d);
    if (Window* o = wm.get(old); o && old != now) o->style = (o->style & ~0x0Fu) | BS_PUSHBUTTON;
    if (Window* w = wm.get(now)) w->style = (w->style & ~0x0Fu) | BS_DEFPUSHBUTTON;
    focus_changed(nullptr, wm.focus());
}

// Enter presses the focused push button before the default one, so a change of focus can change
// which button it means. The push buttons of both windows' dialogs are redrawn for that.
void Dialogs::focus_changed(HWND old_focus, HWND new_focus) {
    auto& wm = session().windows;
    for (HWND h : {old_focus, new_focus}) {
        Dialog* d = of(h);
        if (!d) continue;
        if (Window* dw = wm.get(d->hwnd))
            for (Window* c : dw->children)
                if (is_push_button(c->handle)) InvalidateRect(c->handle, nullptr, FALSE);
    }
}

void Dialogs::click(HWND control) { session().windows.send(control, kButtonClick, 0, 0); }

bool Dialogs::mnemonic(HWND dialog, BYTE ch) {
    auto& wm = session().windows;
    Window* dw = wm.get(dialog);
    if (!dw || !ch) return false;
    BYTE want = ansi::upper(ch);
    std::vector<Window*> matches;
    for (Window* c : dw->children) {
        if (!c->visible() || !c->enabled() || (is_static(c->handle) && (c->style & 0x0F) == SS_ICON)) continue;
        if (is_static(c->handle) && (c->style & SS_NOPREFIX)) continue;
        std::size_t amp = c->text.find('&');
        // "&&" is a plain ampersand and is stepped over: in "A&&B&C" the search passes index 1 and
        // finds 4, so the mnemonic is C. An '&' at the very end marks nothing.
        while (amp != std::string::npos && amp + 1 < c->text.size() && c->text[amp + 1] == '&')
            amp = c->text.find('&', amp + 2);
        if (amp != std::string::npos && amp + 1 < c->text.size() &&
            ansi::upper(static_cast<BYTE>(c->text[amp + 1])) == want)
            matches.push_back(c);
    }
    if (matches.empty()) return false;
    // From the control after the focus, so that a letter two controls share
    // moves between them.
    HWND focus = wm.focus();
    Window* target = matches.front();
    for (std::size_t i = 0; i < dw->children.size(); ++i) {
        if (dw->children[i]->handle != focus) continue;
        // k runs up to the full count, so the focused control itself is tried last. If the focus
        // is not on a direct child, the first match stands.
        for (std::size_t k = 1; k <= dw->children.size(); ++k) {
            Window* c = dw->children[(i + k) % dw->children.size()];
            if (std::find(matches.begin(), matches.end(), c) != matches.end()) {
                target = c;
                break;
            }
        }
        break;
    }
    HWND t = target->handle;
    if (is_static(t) || is_group_box(t)) {
        // A label gives the focus to the control it names, the next tab stop.
        HWND next = next_tab_stop(dialog, t, false);
        if (next) focus_control(next);
        return true;
    }
    // A letter that several controls share just moves the focus; pressing one of them is left to
    // the user.
    if (matches.size() > 1) {
        focus_control(t);
        return true;
    }
    // A push button is clicked without being given the focus here; other controls get it first.
    if (!is_push_button(t)) focus_control(t);
    click(t);
    return true;
}

// True means the message has been dealt with, dispatching included, so the caller must not
// translate or dispatch it again. Keys that leave the switch by break go on to the control as
// usual.
bool Dialogs::dialog_message(HWND dialog, const MSG& msg) {
    auto& s = session();
    auto& wm = s.windows;
    if (!msg.hwnd || (msg.hwnd != dialog && !IsChild(dialog, msg.hwnd))) return false;
    Dialog* d = get(dialog);
    if (!d) return false;
    switch (msg.message) {
        case WM_KEYDOWN: {
            // The control that got the key says which keys it wants for itself: an edit field
            // keeps the arrows for its caret.
            LRESULT code = wm.send(msg.hwnd, WM_GETDLGCODE, msg.wParam, 0);
            HWND focus = wm.focus();
            switch (msg.wParam) {
                case VK_TAB:
                    if (code & DLGC_WANTTAB) break;
                    if (HWND next = next_tab_stop(dialog, focus, GetKeyState(VK_SHIFT) < 0)) focus_control(next);
                    return true;
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN:
                    if (code & DLGC_WANTARROWS) break;
                    if (HWND next = next_in_group(dialog, focus, msg.wParam == VK_LEFT || msg.wParam == VK_UP)) {
                        focus_control(next);
                        if (is_radio_button(next)) click(next);
                    }
                    return true;
                case VK_RETURN: {
                    HWND button = is_push_button(focus) ? focus : default_button(*d);
                    // When the default id has no button, the command is still sent, with that id
                    // and a null handle. A disabled button sends nothing, but the key is used up
                    // all the same.
                    WORD id = button ? static_cast<WORD>(GetWindowWord(button, GWW_ID)) : d->def_id;
                    if (!button || IsWindowEnabled(button))
                        wm.send(dialog, WM_COMMAND, id, MAKELPARAM(button.value, BN_CLICKED));
                    return true;
                }
                case VK_ESCAPE: {
                    if (GetKeyState(VK_CONTROL) < 0) break;  // Ctrl+Esc is the task list's
                    HWND cancel = GetDlgItem(dialog, IDCANCEL);
                    if (!cancel || IsWindowEnabled(cancel))
                        wm.send(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel.value, BN_CLICKED));
                    return true;
                }
                default:
                    break;
            }
            break;
        }
        case WM_CHAR: {
            LRESULT code = wm.send(msg.hwnd, WM_GETDLGCODE, msg.wParam, 0);
            // A control that wants characters keeps them, so letters typed into an edit field do
            // not press buttons. With Alt they come as WM_SYSCHAR below, where the control is not
            // asked.
            if (!(code & DLGC_WANTCHARS) && mnemonic(dialog, static_cast<BYTE>(msg.wParam))) return true;
            break;
        }
        case WM_SYSCHAR:
            if (mnemonic(dialog, static_cast<BYTE>(msg.wParam))) return true;
            break;
        default:
            break;
    }
    s.input.translate(msg);
    DispatchMessage(&msg);
    return true;
}

}  // namespace platform::user

using platform::session;

namespace {

// A template by its number or its name, as the trace writes either.
std::string template_name(LPCSTR t) {
    if (IS_INTRESOURCE(t)) return std::to_string(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(t)));
    return platform::trace::quote(t);
}

}  // namespace

INT WINAPI DialogBox(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc) {
    auto& s = session();
    INT result = -1;
    const platform::ResourceEntry* t = platform::kernel::find_resource(hinst, RT_DIALOG, lpszDlgTemp);
    HWND dialog;
    if (t && dlgprc) dialog = s.dialogs.create(hinst, t->data, hwndOwner, dlgprc, 0, template_name(lpszDlgTemp));
    if (dialog) result = s.dialogs.run_modal(dialog, hwndOwner, MSGF_DIALOGBOX);
    platform::trace::Call("DialogBox").handle(hinst).text(lpszDlgTemp).handle(hwndOwner).returns(result);
    return result;
}

void WINAPI EndDialog(HWND hwndDlg, INT nResult) {
    session().dialogs.end(hwndDlg, nResult);
    platform::trace::Call("EndDialog").handle(hwndDlg).num(nResult).done();
}

BOOL WINAPI IsDialogMessage(HWND hwndDlg, LPMSG lpmsg) {
    // A null message answers FALSE without touching the dialog.
    return lpmsg && session().dialogs.dialog_message(hwndDlg, *lpmsg);
}
