// The platform's help viewer (WinHelp): one window of the run showing a
// topic of a help file.
#pragma once

#include <windows.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace platform::user {

struct HelpTopic {
    std::string file;
    std::filesystem::path path;  // where it was found
    std::string title;
    std::vector<std::string> paragraphs;
};

class HelpViewer {
public:
    // HELP_CONTEXT and HELP_QUIT; false for a file or topic not there.
    // What went wrong is told once a cause.
    bool command(const char* file, UINT command, DWORD data);
    HWND window() const { return window_; }
    // Whether the window is the viewer's or one of its controls.
    bool owns(HWND hwnd) const;
    const HelpTopic& topic() const { return topic_; }
    void closed() { window_ = nullptr; }
    // How many lines of the topic are scrolled off the top.
    int scroll = 0;
    int max_scroll = 0;
    // The scroll bar's thumb held by the mouse, this far below its top.
    bool dragging = false;
    int drag_from = 0;

private:
    bool show(const HelpTopic& topic);
    void tell(const std::string& text);
    HWND window_;
    HelpTopic topic_;
    std::set<std::string> told_;
};

}  // namespace platform::user
