// The platform's controls -- "static", "edit", "button" -- and the dialog
// class, registered for every module at start-up; what the dialog manager
// asks of them; and the drawing they share, in the platform's classic look.
#pragma once

#include "base/geometry.h"
#include "gdi/gdi.h"

#include <windows.h>

#include <string_view>

namespace platform::user {

struct Window;

void register_controls();

bool is_static(HWND hwnd);
bool is_edit(HWND hwnd);
bool is_push_button(HWND hwnd);
bool is_radio_button(HWND hwnd);
bool is_group_box(HWND hwnd);

// Messages of the platform's own, outside the numbers modules use.
inline constexpr UINT kButtonClick = 0x00F5;  // press the button as a click would
inline constexpr UINT kTextChanged = 0x00F6;  // SetWindowText has set the control's text

LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);

// The notification of a control to its parent: WM_COMMAND with the id, the
// control and the code.
void notify_parent(HWND control, WORD code);

// What a WM_PAINT of the platform's own windows draws with: BeginPaint's
// device context (null when there is none) and the client rectangle;
// EndPaint when it goes.
class Painting {
public:
    explicit Painting(HWND hwnd);
    ~Painting();
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;

    gdi::DeviceContext* dc() const { return dc_; }
    const Rect& client() const { return client_; }

private:
    HWND hwnd_;
    PAINTSTRUCT ps_;
    gdi::DeviceContext* dc_ = nullptr;
    Rect client_;
};

// Drawing.
Pixel colour_of(int sys_colour);
// Raised (or, pressed, sunken) face of a push button, inside its outline.
void draw_raised(gdi::Gdi& gdi, gdi::DeviceContext& dc, const Rect& r, bool pressed);
// A text with its mnemonic (the character after '&') underlined; "&&" is '&'.
// Returns the text's width.
int draw_mnemonic_text(gdi::Gdi& gdi, gdi::DeviceContext& dc, const gdi::Font& font, int x, int y,
                       std::string_view text, Pixel colour, bool prefix = true);
int mnemonic_text_width(const gdi::Font& font, std::string_view text, bool prefix = true);
// Lines broken at blanks (and at line feeds) to fit a width.
std::vector<std::string> wrap_lines(const gdi::Font& font, std::string_view text, int width, bool prefix);

}  // namespace platform::user
