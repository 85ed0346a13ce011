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
// that is not there gives FALSE, and is told (user/notice.h), as is a file
// there that cannot be read and gives way to the next place's.  A topic
// longer than the window scrolls by whole lines -- a line is shown whole or
// not at all -- with the keys, the mouse wheel and a scroll bar of the
// platform's kind.
#include "user/help.h"

#include "base/file.h"
#include "base/say.h"
#include "gdi/font.h"
#include "kernel/ansi.h"
#include "session.h"
#include "trace/trace.h"
#include "user/controls/controls.h"
#include "user/input.h"
#include "user/notice.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform::user {

namespace {

constexpr const char* kViewerClass = "#help";
constexpr int kMargin = 10;
constexpr int kButtonStrip = 44;
constexpr int kBar = 16;        // the scroll bar's width, and the height of its arrows and thumb
constexpr int kWheelLines = 3;  // lines a notch of the wheel scrolls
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
#ifdef ZEMBRAST_DATA_DIR
    // A build whose program has no folder of its own keeps them in one.
    out.push_back(std::filesystem::path(ZEMBRAST_DATA_DIR) / file);
#endif
    return out;
}

std::string why_unread(ReadError error, int system_error) {
    switch (error) {
        case ReadError::NotAFile: return "it is not a file";
        case ReadError::TooLarge: return "it is larger than a help file can be, 1 MiB";
        case ReadError::ForeignLink: return "it is a symbolic link another user made, not followed";
        default: return in_words(system_error);
    }
}

// The topic from the first of the places whose file has it; what was wrong
// with the files before it (there but unreadable, or without the topic)
// noted in problems.
std::optional<HelpTopic> find_topic(const std::string& file, DWORD context, std::vector<std::string>& problems) {
    // Only a plain file name: help files live in the places above.
    if (file.empty() || file.find_first_of("/\\") != std::string::npos) {
        problems.push_back("\"" + file + "\" is not the name of a help file");
        return std::nullopt;
    }
    for (const auto& path : places(file)) {
        std::string text;
        if (ReadError error = read_whole_file(path, kMaxHelpFile, text); error != ReadError::None) {
            int system_error = errno;
            if (error != ReadError::Missing)
                problems.push_back("the help file " + path.string() + " cannot be read (" +
                                   why_unread(error, system_error) + ")");
            continue;
        }
        HelpTopic topic;
        topic.path = path;
        topic.file = file;
        bool inside = false;
        std::string line, paragraph;
        auto flush = [&] {
            if (inside && !paragraph.empty()) topic.paragraphs.push_back(paragraph);
            paragraph.clear();
        };
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = std::min(text.find('\n', at), text.size());
            line = text.substr(at, end - at);
            at = end + 1;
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
        problems.push_back("the help file " + path.string() + " has no topic " + std::to_string(context));
    }
    return std::nullopt;
}

// The parts of the viewer's client area: the page of text, the scroll bar
// at its right (its arrows, its track and the thumb where the scroll is).
struct Parts {
    Rect page, text, bar, up, down, track, thumb;
    int lines_a_page = 1;
};

Parts parts_of(const Rect& client, const HelpViewer& help, int line_height) {
    Parts p;
    p.page = {0, 0, client.right, std::max(0, client.bottom - kButtonStrip)};
    p.bar = {p.page.right - kBar, p.page.top, p.page.right, p.page.bottom};
    p.text = {p.page.left, p.page.top, p.bar.left, p.page.bottom};
    p.up = {p.bar.left, p.bar.top, p.bar.right, p.bar.top + kBar};
    p.down = {p.bar.left, p.bar.bottom - kBar, p.bar.right, p.bar.bottom};
    p.track = {p.bar.left, p.up.bottom, p.bar.right, p.down.top};
    int room = std::max(0, p.track.height() - kBar);
    int at = help.max_scroll > 0 ? room * help.scroll / help.max_scroll : 0;
    p.thumb = {p.bar.left, p.track.top + at, p.bar.right, p.track.top + at + kBar};
    p.lines_a_page = std::max(1, (p.page.height() - 2 * kMargin) / std::max(1, line_height) - 1);
    return p;
}

// A black triangle in the box, pointing up or down.
void arrow(gdi::Gdi& gdi, gdi::DeviceContext& dc, const Rect& box, bool up) {
    int cx = (box.left + box.right) / 2, rows = 4, top = (box.top + box.bottom - rows) / 2;
    for (int i = 0; i < rows; ++i) {
        int half = up ? i : rows - 1 - i;
        gdi.fill(dc, {cx - half - 1, top + i, cx + half, top + i + 1}, rgb(0, 0, 0));
    }
}

void paint_bar(gdi::Gdi& gdi, gdi::DeviceContext& dc, const Parts& p) {
    gdi.fill(dc, p.track, colour_of(COLOR_SCROLLBAR));
    gdi.frame(dc, p.bar, rgb(0, 0, 0));
    for (const Rect* button : {&p.up, &p.down, &p.thumb}) draw_raised(gdi, dc, *button, false);
    arrow(gdi, dc, p.up, true);
    arrow(gdi, dc, p.down, false);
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
        Parts p = parts_of(r, s.help, body->height());
        s.gdi.fill(*dc, p.page, colour_of(COLOR_WINDOW));
        // The text above the strip with the Close button, scrolled by lines:
        // those that are not all on the page are not drawn.
        gdi::DeviceContext text_dc = *dc;
        text_dc.clip.intersect(p.text.offset(dc->origin.x, dc->origin.y));
        int width = p.text.width() - 2 * kMargin;
        int y = kMargin - s.help.scroll * body->height();
        auto line = [&](const gdi::Font& font, const std::string& l, Pixel colour) {
            if (y >= p.text.top && y + font.height() <= p.text.bottom) s.gdi.text(text_dc, font, kMargin, y, l, colour);
            y += font.height();
        };
        for (const std::string& l : wrap_lines(*title, topic.title, width, false)) line(*title, l, rgb(0, 0, 128));
        y += body->height() / 2;
        for (const std::string& para : topic.paragraphs) {
            for (const std::string& l : wrap_lines(*body, para, width, false))
                line(*body, l, colour_of(COLOR_WINDOWTEXT));
            y += body->height() / 2;
        }
        // How far the topic can scroll: until its end is at the bottom.
        int overflow = y + s.help.scroll * body->height() - p.page.bottom + kMargin;
        s.help.max_scroll = overflow > 0 ? (overflow + body->height() - 1) / body->height() : 0;
        s.help.scroll = std::min(s.help.scroll, s.help.max_scroll);
        // The bar only for a topic that scrolls.
        if (s.help.max_scroll > 0) paint_bar(s.gdi, *dc, parts_of(r, s.help, body->height()));
    }
}

// The parts of the viewer's window as it is now.
Parts parts_now(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    const gdi::Font* body = session().gdi.fonts.get("Helv", 9, false);
    return parts_of({rc.left, rc.top, rc.right, rc.bottom}, session().help, body ? body->height() : 16);
}

void scroll_to(HWND hwnd, int line) {
    auto& help = session().help;
    int to = std::clamp(line, 0, help.max_scroll);
    if (to == help.scroll) return;
    help.scroll = to;
    InvalidateRect(hwnd, nullptr, FALSE);
}

// A press on the scroll bar: a line at an arrow, a page in the track, the
// thumb taken to be dragged.
void press_bar(HWND hwnd, Point at) {
    auto& help = session().help;
    Parts p = parts_now(hwnd);
    if (help.max_scroll == 0 || !p.bar.contains(at)) return;
    if (p.up.contains(at)) scroll_to(hwnd, help.scroll - 1);
    else if (p.down.contains(at)) scroll_to(hwnd, help.scroll + 1);
    else if (p.thumb.contains(at)) {
        help.drag_from = at.y - p.thumb.top;
        help.dragging = true;
        SetCapture(hwnd);
    } else if (at.y < p.thumb.top) scroll_to(hwnd, help.scroll - p.lines_a_page);
    else scroll_to(hwnd, help.scroll + p.lines_a_page);
}

void drag_thumb(HWND hwnd, Point at) {
    auto& help = session().help;
    Parts p = parts_now(hwnd);
    int room = p.track.height() - kBar;
    int top = at.y - help.drag_from - p.track.top;
    scroll_to(hwnd, room > 0 ? (top * help.max_scroll + room / 2) / room : 0);
}

Point point_of(LPARAM lParam) {
    return {static_cast<INT>(LOWORD(lParam)), static_cast<INT>(HIWORD(lParam))};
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
        case WM_LBUTTONDOWN:
            press_bar(hwnd, point_of(lParam));
            return 0;
        case WM_MOUSEMOVE:
            if (session().help.dragging) drag_thumb(hwnd, point_of(lParam));
            return 0;
        case WM_LBUTTONUP:
            if (session().help.dragging) {
                session().help.dragging = false;
                ReleaseCapture();
            }
            return 0;
        case WM_MOUSEWHEEL: {
            int notches = static_cast<INT>(wParam) / kWheelDelta;
            scroll_to(hwnd, session().help.scroll - notches * kWheelLines);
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

void HelpViewer::tell(const std::string& text) {
    if (told_.insert(text).second) tell_failure(text);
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
            std::vector<std::string> problems;
            std::string name = file ? file : "";
            std::optional<HelpTopic> topic = find_topic(name, data, problems);
            std::string said;
            for (const std::string& p : problems) said += (said.empty() ? "" : "; ") + p;
            if (topic) {
                if (!said.empty()) tell(said + ": the topic is shown from " + topic->path.string());
                if (show(*topic)) return true;
                tell("no help: the viewer cannot be shown: " + session().gdi.fonts.error());
                return false;
            }
            if (said.empty()) {
                said = "the help file " + name + " is in none of";
                std::vector<std::filesystem::path> where = places(name);
                for (std::size_t i = 0; i < where.size(); ++i)
                    said += (i ? ", " : " ") + where[i].parent_path().lexically_normal().string();
            }
            tell("no help: " + said);
            return false;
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
