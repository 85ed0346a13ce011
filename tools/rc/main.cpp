// zrc: the platform's resource compiler.
//
//   zrc --rc module.rc --def module.def [--include header]... -o image.cpp
//
// Reads the module's resource script and definition file and writes the
// C++ source of its module image.  A malformed line is reported as
// "file:line: message" on stderr, and zrc exits with 1 writing nothing.
#include "model.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    std::string rc, def, out;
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
        else {
            std::cerr << "zrc: unknown option " << a << "\n";
            return 2;
        }
    }
    if (rc.empty() || def.empty() || out.empty()) {
        std::cerr << "usage: zrc --rc module.rc --def module.def [--include header]... -o image.cpp\n";
        return 2;
    }
    zrc::Module module;
    try {
        zrc::read_def(def, module);
        zrc::read_rc(rc, module);
    } catch (const zrc::Error& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::string text = zrc::emit(module, includes);
    std::string tmp = out + ".tmp";
    {
        std::ofstream o(tmp, std::ios::binary);
        o << text;
        if (!o) {
            std::cerr << "zrc: cannot write " << out << "\n";
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::cerr << "zrc: cannot write " << out << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    return 0;
}
