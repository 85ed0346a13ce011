// Menus: the system menu of a window (Move, Close, Switch To...), its items'
// states, and the popup that shows it (Alt+Space, or a click on the
// caption's box), run in a modal loop of its own that the message filter
// sees as a menu's.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace platform::user {

struct MenuItem {
    UINT id = 0;  // 0: a separator
    std::string text;
    UINT state = MF_ENABLED;
};

struct Menu {
    HMENU handle;
    HWND owner;
    std::vector<MenuItem> items;
};

class Menus {
public:
    Menu* system_menu(HWND hwnd, bool create);
    void revert(HWND hwnd);
    Menu* get(HMENU menu) const;
    // Whether a system command is enabled in the window's system menu.
    bool enabled(HWND hwnd, UINT command) const;
    // Shows the window's system menu and runs it; the command chosen goes
    // to the window as WM_SYSCOMMAND.
    void track_system_menu(HWND hwnd);
    void forget(HWND hwnd);

private:
    std::vector<MenuItem> default_items(HWND hwnd) const;
    std::vector<std::unique_ptr<Menu>> menus_;
};

}  // namespace platform::user
