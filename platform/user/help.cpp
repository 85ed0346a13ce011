// The platform's help viewer behind WinHelp: a window showing one topic of
// a help file.  Help files are texts of ours, found in the Windows directory,
// beside the program (a build tree) or in the data directory of an installed
// program, which is found from where the program is:
//
//   # a comment
//   [9000] The topic's title
//   Its paragraphs, a blank line between them.
//
// HELP_CONTEXT opens the topic of that number (the viewer's window is made,
// or shows the new topic); HELP_QUIT closes the viewer.  A file or topic
// that is not there gives FALSE.
#include "user/help.h"

#include "base/file.h"
#include "gdi/font.h"
#include "kernel/ansi.h"
#include "session.h"
#include "trace/trace.h"
#include "user/controls/controls.h"

#include <unistd.h>

#include <algorithm>
#include <sstream>

namespace platform::user {

namespace {

constexpr const char* kViewerClass = "#help";
constexpr int kMargin = 10;
constexpr int kButtonStrip = 44;
// Help files are texts of a few pages; one larger is no help file.
constexpr std::size_t kMaxHelpFile = 1 << 20;

std::vector<std::filesystem::path> places(const std::string& file) {
    std::vector<std::filesystem::path> out{session().windows_dir() / file};
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::filesystem::path bin = std::filesystem::path(std::string(self, static_cast<std::size_t>(n))).parent_path();
        out.push_back(bin / file);
        out.push_back(bin / ZEMBRAST_DATA_FROM_BIN / file);
    }
    return out;
}

std::optional<HelpTopic> find_topic(const std::string& file, DWORD context) {
    // Only a plain file name: help files live in the places above.
    if (file.empty() || file.find_first_of("/\\") != std::string::npos) return std::nullopt;
    for (const auto& path : places(file)) {
        std::string text;
        if (read_whole_file(path, kMaxHelpFile, text) != ReadError::None) continue;
        std::istringstream in(text);
        HelpTopic topic;
        topic.file = file;
        bool inside = false;
        std::string line, paragraph;
        auto flush = [&] {
            if (inside && !paragraph.empty()) topic.paragraphs.push_back(paragraph);
            paragraph.clear();
        };
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && line[0] == '#') continue;
            if (!line.empty() && line[0] == '[') {
                flush();
                if (inside) return topic;
                std::size_t close = line.find(']');
                inside = close != std::string::npos && line.substr(1, close - 1) == std::to_string(context);
                if (inside) {
                    std::size_t t = line.find_first_not_of(' ', close + 1);
                    topic.title = t == std::string::npos ? "" : line.substr(t);
                }
                continue;
            }
            if (!inside) continue;
            if (line.find_first_not_of(' ') == std::string::npos) flush();
            else paragraph += (paragraph.empty() ? "" : " ") + line;
        }
        flush();
        if (inside) return topic;
    }
    return std::nullopt;
}

void paint(HWND hwnd) {
    auto& s = session();
    Painting painting(hwnd);
    gdi::DeviceContext* dc = painting.dc();
    const gdi::Font* title = s.gdi.fonts.get("Helv", 10, true);
    const gdi::Font* body = s.gdi.fonts.get("Helv", 9, false);
    const HelpTopic& topic = s.help.topic();
    if (dc && title && body) {
        const Rect& r = painting.client();
        s.gdi.fill(*dc, r, colour_of(COLOR_BTNFACE));
        // The text above the strip with the Close button, scrolled by lines.
        Rect page{0, 0, r.right, r.bottom - kButtonStrip};
        s.gdi.fill(*dc, page, colour_of(COLOR_WINDOW));
        gdi::DeviceContext text_dc = *dc;
        text_dc.clip.intersect(page.offset(dc->origin.x, dc->origin.y));
        int width = r.width() - 2 * kMargin;
        int y = kMargin - s.help.scroll * body->height();
        for (const std::string& l : wrap_lines(*title, topic.title, width, false)) {
            s.gdi.text(text_dc, *title, kMargin, y, l, rgb(0, 0, 128));
            y += title->height();
        }
        y += body->height() / 2;
        for (const std::string& p : topic.paragraphs) {
            for (const std::string& l : wrap_lines(*body, p, width, false)) {
                s.gdi.text(text_dc, *body, kMargin, y, l, colour_of(COLOR_WINDOWTEXT));
                y += body->height();
            }
            y += body->height() / 2;
        }
        // How far the topic can scroll: until its end is at the bottom.
        int overflow = y + s.help.scroll * body->height() - page.bottom + kMargin;
        s.help.max_scroll = overflow > 0 ? (overflow + body->height() - 1) / body->height() : 0;
    }
}

LRESULT CALLBACK ViewerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
            paint(hwnd);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_COMMAND:
            if (wParam == IDCANCEL) session().windows.destroy(hwnd);
            return 0;
        case WM_KEYDOWN: {
            auto& help = session().help;
            int before = help.scroll;
            switch (wParam) {
                case VK_ESCAPE:
                case VK_RETURN: session().windows.destroy(hwnd); return 0;
                case VK_UP: help.scroll--; break;
                case VK_DOWN: help.scroll++; break;
                case VK_PRIOR: help.scroll -= 10; break;
                case VK_NEXT: help.scroll += 10; break;
                case VK_HOME: help.scroll = 0; break;
                case VK_END: help.scroll = help.max_scroll; break;
                default: break;
            }
            help.scroll = std::clamp(help.scroll, 0, help.max_scroll);
            if (help.scroll != before) InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case WM_DESTROY:
            if (session().help.window() == hwnd) session().help.closed();
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

bool HelpViewer::show(const HelpTopic& topic) {
    auto& s = session();
    auto& wm = s.windows;
    if (!wm.find_class(kViewerClass, nullptr)) {
        WNDCLASS wc{};
        wc.lpfnWndProc = ViewerProc;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kViewerClass;
        wm.register_class(wc, true);
    }
    std::string caption = topic.file.substr(0, topic.file.rfind('.'));
    if (!caption.empty()) caption[0] = static_cast<char>(ansi::upper(static_cast<BYTE>(caption[0])));
    caption += " Help";
    topic_ = topic;
    scroll = 0;
    if (wm.get(window_)) {
        SetWindowText(window_, caption.c_str());
        InvalidateRect(window_, nullptr, TRUE);
        wm.activate(window_, WA_ACTIVE);
        return true;
    }
    // Beside the dialogs: the right half of the screen.
    Size screen = s.backend().screen_size();
    int cx = std::min(screen.cx / 2, 420), cy = screen.cy - 40;
    CreateParams p;
    p.class_name = kViewerClass;
    p.title = caption.c_str();
    p.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_BORDER;
    p.x = screen.cx - cx - 10, p.y = 20, p.cx = cx, p.cy = cy;
    HWND hwnd = wm.create(p);
    if (!hwnd) return false;
    window_ = hwnd;
    Window* w = wm.get(hwnd);
    CreateParams b;
    b.class_name = "button";
    b.title = "Close";
    b.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
    b.cx = 70, b.cy = 24;
    b.x = w->client.width() - b.cx - kMargin, b.y = w->client.height() - b.cy - kMargin;
    b.parent = hwnd;
    b.menu = HMENU(IDCANCEL);
    wm.create(b);
    wm.show(hwnd, true, true);
    return true;
}

bool HelpViewer::owns(HWND hwnd) const {
    auto& wm = session().windows;
    user::Window* w = wm.get(hwnd);
    return w && window_ && wm.top_level_of(w) == wm.get(window_);
}

bool HelpViewer::command(const char* file, UINT command, DWORD data) {
    auto& wm = session().windows;
    switch (command) {
        case HELP_CONTEXT: {
            std::optional<HelpTopic> topic = file ? find_topic(file, data) : std::nullopt;
            return topic && show(*topic);
        }
        case HELP_QUIT:
            if (wm.get(window_)) wm.destroy(window_);
            return true;
        default:
            return false;
    }
}

}  // namespace platform::user

BOOL WINAPI WinHelp(HWND hwnd, LPCSTR lpszHelpFile, UINT fuCommand, DWORD dwData) {
    BOOL ok = platform::session().help.command(lpszHelpFile, fuCommand, dwData) ? TRUE : FALSE;
    platform::trace::Call("WinHelp").handle(hwnd).text(lpszHelpFile ? lpszHelpFile : "").num(fuCommand).num(dwData)
        .returns(ok);
    return ok;
}
