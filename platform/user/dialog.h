// The dialog manager: dialogs made from templates, their modal loops, the
// default handling of their messages (DefDlgProc) and the keyboard
// interface (IsDialogMessage): Tab and Shift+Tab over the tab stops, the
// arrows inside a group, Enter for the default button, Escape for Cancel,
// Alt and a letter for the control of that mnemonic.
#pragma once

#include "base/geometry.h"
#include "user/dlgtemplate.h"

#include <windows.h>

#include <memory>
#include <span>
#include <string>
#include <unordered_map>

namespace platform::gdi {
class Font;
}

namespace platform::user {

struct Dialog {
    HWND hwnd;
    DLGPROC proc = nullptr;
    std::string name;  // its template, as the trace names it
    INT result = 0;
    bool ended = false;
    HWND focus;       // the control that had the focus when the dialog lost it
    WORD def_id = 0;  // the default push button
    const gdi::Font* font = nullptr;
    Size units;       // the dialog's base units: one is 4 dialog units across, 8 down
};

class Dialogs {
public:
    // Makes the dialog and its controls and sends WM_INITDIALOG; null when
    // the template cannot be read or a window cannot be made.  The name is
    // the template's, for the trace.
    HWND create(HINSTANCE instance, std::span<const BYTE> bytes, HWND owner, DLGPROC proc, LPARAM init,
                std::string name);
    // Runs the dialog's modal loop until it ends; its owner is disabled
    // meanwhile.  The hook code tells the message filter whose loop it is.
    INT run_modal(HWND dialog, HWND owner, INT filter_code);
    void end(HWND dialog, INT result);

    Dialog* get(HWND hwnd) const;
    // The dialog a window is, or is a control of.
    Dialog* of(HWND hwnd) const;
    const gdi::Font* font_for(HWND control) const;
    void forget(HWND hwnd);

    bool dialog_message(HWND dialog, const MSG& msg);
    // Where the focus went inside a dialog: the buttons show which one
    // Enter would press.
    void focus_changed(HWND old_focus, HWND new_focus);
    void set_default(Dialog& d, WORD id);
    HWND default_button(const Dialog& d) const;
    // The controls of the dialog in tab order.
    HWND next_tab_stop(HWND dialog, HWND from, bool backwards) const;
    HWND next_in_group(HWND dialog, HWND from, bool backwards) const;
    void focus_control(HWND control);

private:
    bool mnemonic(HWND dialog, BYTE ch);
    void click(HWND control);

    std::unordered_map<WORD, std::unique_ptr<Dialog>> dialogs_;
};

LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The dialog class's name, a number of the platform's.
inline constexpr const char* kDialogClass = "#32770";

}  // namespace platform::user
