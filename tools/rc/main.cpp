// zrc: the platform's resource compiler.
//
//   zrc --rc module.rc --def module.def [--include header]... -o image.cpp
//   zrc --def module.def --xscreensaver module.xml [--about about.txt]
//
// Reads the module's resource script and definition file and writes the
// C++ source of its module image; or, from the definition file alone, the
// entry that lists the module in xscreensaver's settings, with the
// paragraph of about.txt (Latin-1 or ASCII text) as what a user reads of it.  A malformed line
// is reported as "file:line: message" on stderr, and zrc exits with 1
// writing nothing.
#include "model.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// A whole file or none: written beside and renamed over the old one.
bool write_output(const std::string& path, const std::string& text) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream o(tmp, std::ios::binary);
        o << text;
        if (!o) {
            std::cerr << "zrc: cannot write " << path << "\n";
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::cerr << "zrc: cannot write " << path << ": " << std::strerror(errno) << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string rc, def, out, xscreensaver, about;
    std::vector<std::string> includes;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) {
            std::cerr << "zrc: " << a << " needs a value\n";
            return 2;
        }
        if (a == "--rc") rc = argv[++i];
        else if (a == "--def") def = argv[++i];
        else if (a == "--include") includes.push_back(argv[++i]);
        else if (a == "-o") out = argv[++i];
        else if (a == "--xscreensaver") xscreensaver = argv[++i];
        else if (a == "--about") about = argv[++i];
        else {
            std::cerr << "zrc: unknown option " << a << "\n";
            return 2;
        }
    }
    bool image = !rc.empty() && !out.empty();
    if (def.empty() || (!image && xscreensaver.empty()) || rc.empty() != out.empty()) {
        std::cerr << "usage: zrc --rc module.rc --def module.def [--include header]... -o image.cpp\n"
                     "       zrc --def module.def --xscreensaver module.xml [--about about.txt]\n";
        return 2;
    }
    zrc::Module module;
    try {
        zrc::read_def(def, module);
        if (image) zrc::read_rc(rc, module);
    } catch (const zrc::Error& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::string about_text;
    if (!about.empty()) {
        std::ifstream in(about, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            std::cerr << "zrc: cannot read " << about << "\n";
            return 1;
        }
        about_text = text.str();
    }
    if (!xscreensaver.empty() && !write_output(xscreensaver, zrc::xscreensaver_config(module, about_text))) return 1;
    if (image && !write_output(out, zrc::emit(module, includes))) return 1;
    return 0;
}
