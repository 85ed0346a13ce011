// Window classes and windows: creation and destruction, the window tree and
// its z-order, geometry, visibility, activation and focus.  The desktop
// window is the root; top-level windows are its children, front to back,
// the WS_EX_TOPMOST ones in front of all others.
#pragma once

#include "base/geometry.h"

#include <windows.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::user {

struct WindowClass {
    ATOM atom = 0;
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int class_extra = 0;
    int window_extra = 0;
    HINSTANCE instance;
    HICON icon;
    HCURSOR cursor;
    HBRUSH background;
    bool global = false;  // the platform's own classes, for every module
};

// What a control of the platform's keeps about itself, beside its window.
struct ControlData {
    virtual ~ControlData() = default;
};

struct Window {
    HWND handle;
    const WindowClass* wclass = nullptr;
    WNDPROC proc = nullptr;
    std::string text;
    DWORD style = 0;
    DWORD ex_style = 0;
    Rect rect;    // the window on the screen
    Rect client;  // its client area on the screen
    Window* parent = nullptr;
    HWND owner;  // top-level windows only
    HINSTANCE instance;
    WORD id = 0;  // child windows: the control id
    std::vector<BYTE> extra;
    std::vector<Window*> children;  // front to back

    Region update;  // client coordinates
    bool erase = false;
    bool frame = false;  // the non-client area needs painting
    bool destroying = false;
    std::unique_ptr<ControlData> control;

    bool is_child() const { return (style & WS_CHILD) != 0; }
    bool visible() const { return (style & WS_VISIBLE) != 0; }
    bool enabled() const { return (style & WS_DISABLED) == 0; }
    bool topmost() const { return (ex_style & WS_EX_TOPMOST) != 0; }
    // Drawn over what lies under it (a group box): it hides nothing of its
    // parent or its siblings, and the pointer goes through it.
    bool transparent() const { return (ex_style & WS_EX_TRANSPARENT) != 0; }
};

struct CreateParams {
    DWORD ex_style = 0;
    LPCSTR class_name = nullptr;
    LPCSTR title = nullptr;
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    HWND parent;
    HMENU menu;  // child windows: the control id
    HINSTANCE instance;
};

// The trace line of a window made, as CreateWindowEx writes it.
void trace_created(const CreateParams& params, HWND hwnd);

class WindowManager {
public:
    WindowManager();
    ~WindowManager();

    // Makes the desktop window, the size of the screen.
    void init(Size screen);
    // The screen has a new size: the desktop takes it, and so does every
    // top-level window that covered the whole old screen (a saver's).
    void resize_screen(Size screen);

    ATOM register_class(const WNDCLASS& wc, bool global);
    bool unregister_class(LPCSTR name, HINSTANCE instance);
    const WindowClass* find_class(LPCSTR name, HINSTANCE instance) const;

    Window* get(HWND hwnd) const;
    Window* desktop() const { return desktop_; }
    std::vector<Window*> top_level() const;  // front to back
    Window* top_level_of(Window* w) const;

    HWND create(const CreateParams& params);
    bool destroy(HWND hwnd);

    LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    // Geometry.  Rectangles are on the screen.
    Rect frame_to_client(const Window& w, const Rect& rect) const;
    Rect client_to_frame(DWORD style, DWORD ex_style, const Rect& client) const;
    void set_rect(HWND hwnd, const Rect& rect, bool repaint);
    bool show(HWND hwnd, bool visible, bool activate);
    bool enable(HWND hwnd, bool enabled);
    bool is_shown(const Window& w) const;  // it and every ancestor visible
    Window* window_from_point(Point p) const;
    // What is visible of the window (or of its client area) on the screen:
    // clipped by its ancestors, with the windows in front of it and its own
    // children cut out.
    Region visible_region(const Window& w, bool client_only) const;
    // Everything shown in the rectangle needs painting again.
    void expose(const Rect& screen_rect);
    void invalidate(Window& w, const Region& client_region, bool erase);
    // The first window front to back that needs painting.
    HWND next_to_paint(HWND filter) const;
    void validate_all(HWND hwnd);

    // Draws the frame and caption of a window (WM_NCPAINT's default).
    void paint_frame(HWND hwnd);

    // Activation and focus.
    HWND active() const { return active_; }
    HWND focus() const { return focus_; }
    HWND capture() const { return capture_; }
    void set_capture(HWND hwnd) { capture_ = hwnd; }
    // False when the window that is active refuses to let go.
    bool activate(HWND hwnd, WORD how);
    HWND set_focus(HWND hwnd);
    void bring_to_top(Window& w);
    // The host took the keyboard and mouse away from the whole platform.
    void deactivate_app();
    void reactivate_app();

    std::size_t window_count() const { return windows_.size(); }

private:
    void insert_in_z_order(Window& w);
    void remove_from_parent(Window& w);
    void destroy_tree(Window& w);
    void free_window(Window& w);
    HWND next_to_activate(const Window& leaving) const;
    void collect_visible(Window& w, const Rect& screen_rect);

    std::vector<std::unique_ptr<WindowClass>> classes_;
    std::unordered_map<WORD, std::unique_ptr<Window>> windows_;
    Window* desktop_ = nullptr;
    HWND active_;
    HWND focus_;
    HWND capture_;
    HWND last_active_;  // what the host's focus returns to
};

}  // namespace platform::user
