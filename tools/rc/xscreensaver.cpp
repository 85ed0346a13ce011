// The entry that lists a screen-saver module in xscreensaver's settings: its
// program name, the description of its .def (without the "SCRNSAVE :" that
// marks a module as a screen saver) as its label, the switch that makes it
// run (in the hyphen form xscreensaver takes), and the paragraph a user
// reads of it.
#include "model.h"

#include <cctype>

namespace zrc {

namespace {

constexpr const char* kSaverMark = "SCRNSAVE :";

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The description's bytes are the platform's 8-bit text; the file says it
// is Latin-1, so anything beyond ASCII goes as a character reference.
std::string xml_text(const std::string& s) {
    std::string out;
    for (char c : s) {
        unsigned char b = static_cast<unsigned char>(c);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (b < 0x20 || b >= 0x7F) out += "&#" + std::to_string(b) + ";";
                else out += c;
        }
    }
    return out;
}

// Text of several lines: each line's own characters as xml_text has them.
std::string xml_text_lines(const std::string& s) {
    std::string out, line;
    for (char c : s) {
        if (c == '\n') {
            out += xml_text(line) + "\n";
            line.clear();
        } else {
            line += c;
        }
    }
    return out + xml_text(line);
}

}  // namespace

std::string xscreensaver_config(const Module& module, const std::string& about) {
    std::string label = module.description;
    if (label.rfind(kSaverMark, 0) == 0) label.erase(0, std::string(kSaverMark).size());
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n\n";
    text += "<screensaver name=\"" + xml_text(lower(module.name)) + "\" _label=\"" + xml_text(label) + "\">\n\n";
    text += "  <command arg=\"-s\"/>\n\n";
    std::string paragraph = about.empty() ? label : about;
    while (!paragraph.empty() && (paragraph.back() == '\n' || paragraph.back() == ' ')) paragraph.pop_back();
    text += "  <_description>\n" + xml_text_lines(paragraph) + "\n  </_description>\n";
    text += "</screensaver>\n";
    return text;
}

}  // namespace zrc
