// The platform's binary dialog template, as the resource compiler writes it
// (DIALOG statements) and MessageBox builds one in memory.
#pragma once

#include <windows.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::user {

struct ItemTemplate {
    INT x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    WORD id = 0;
    DWORD style = 0;
    std::string cls;   // "button", "edit", "static", or another class's name
    std::string text;
    std::optional<WORD> ordinal;  // a text given by number (an icon's resource)
};

struct DialogTemplate {
    DWORD style = 0;
    INT x = 0, y = 0, cx = 0, cy = 0;
    std::string cls;  // empty: the platform's dialog class
    std::string caption;
    WORD points = 0;  // with DS_SETFONT
    std::string face;
    std::vector<ItemTemplate> items;
};

// None for bytes that are no whole template.
std::optional<DialogTemplate> parse_template(std::span<const BYTE> bytes);
std::vector<BYTE> build_template(const DialogTemplate& t);

}  // namespace platform::user
