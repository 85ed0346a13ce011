/*
 * Looks up the platform's dialog style names, and the ids IDOK and IDCANCEL, in a table built on
 * the first call and kept for later ones. The dialog reader asks here for names that no #define
 * has replaced, so a script's own definition of a name wins.
 */
#include "names.h"

#include <map>

namespace zrc {

// The name must match exactly, case included. Values are not unique: WS_GROUP and WS_MINIMIZEBOX
// are both 0x00020000. In 64 bits WS_POPUP stays positive, so joining it with | sets no higher
// bits.
std::optional<std::int64_t> platform_name(const std::string& name) {
    static const std::map<std::string, std::int64_t> kNames = {
        {"WS_OVERLAPPED", 0x00000000L}, {"WS_POPUP", 0x80000000L},    {"WS_CHILD", 0x40000000L},
        {"WS_MINIMIZE", 0x20000000L},   {"WS_VISIBLE", 0x10000000L},  {"WS_DISABLED", 0x08000000L},
        {"WS_CLIPSIBLINGS", 0x04000000L}, {"WS_CLIPCHILDREN", 0x02000000L}, {"WS_MAXIMIZE", 0x01000000L},
        {"WS_CAPTION", 0x00C00000L},    {"WS_BORDER", 0x00800000L},   {"WS_DLGFRAME", 0x00400000L},
        {"WS_VSCROLL", 0x00200000L},    {"WS_HSCROLL", 0x00100000L},  {"WS_SYSMENU", 0x00080000L},
        {"WS_THICKFRAME", 0x00040000L}, {"WS_GROUP", 0x00020000L},    {"WS_TABSTOP", 0x00010000L},
        {"WS_MINIMIZEBOX", 0x00020000L}, {"WS_MAXIMIZEBOX", 0x00010000L},
        {"DS_ABSALIGN", 0x01L},         {"DS_SYSMODAL", 0x02L},       {"DS_LOCALEDIT", 0x20L},
        {"DS_SETFONT", 0x40L},          {"DS_MODALFRAME", 0x80L},     {"DS_NOIDLEMSG", 0x100L},
        {"SS_LEFT", 0x0L},              {"SS_CENTER", 0x1L},          {"SS_RIGHT", 0x2L},
        {"SS_ICON", 0x3L},              {"SS_NOPREFIX", 0x80L},
        {"BS_PUSHBUTTON", 0x0L},        {"BS_DEFPUSHBUTTON", 0x1L},   {"BS_CHECKBOX", 0x2L},
        {"BS_AUTOCHECKBOX", 0x3L},      {"BS_RADIOBUTTON", 0x4L},     {"BS_3STATE", 0x5L},
        {"BS_AUTO3STATE", 0x6L},        {"BS_GROUPBOX", 0x7L},        {"BS_AUTORADIOBUTTON", 0x9L},
        {"BS_LEFTTEXT", 0x20L},
        {"ES_LEFT", 0x0L},              {"ES_CENTER", 0x1L},          {"ES_RIGHT", 0x2L},
        {"ES_MULTILINE", 0x4L},         {"ES_UPPERCASE", 0x8L},       {"ES_LOWERCASE", 0x10L},
        {"ES_PASSWORD", 0x20L},         {"ES_AUTOVSCROLL", 0x40L},    {"ES_AUTOHSCROLL", 0x80L},
        {"IDOK", 1L},                   {"IDCANCEL", 2L},
    };
    auto it = kNames.find(name);
    // An empty result is distinct from 0, which is a valid value for names such as WS_OVERLAPPED
    // and SS_LEFT; the caller reports only the empty one as undefined.
    if (it == kNames.end()) return std::nullopt;
    return it->second;
}

}  // namespace zrc
