// The atom table: texts registered once and named by a number from 0xC000
// on, the same text (in any letter case) always giving the same number.
// Registered window messages and window classes take their numbers here.
#pragma once

#include <windows.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace platform::user {

class Atoms {
public:
    // 0 when the text is empty or the table is full.
    ATOM add(const char* text);
    ATOM find(const char* text) const;
    // The text of an atom; null for a number that is none.
    const std::string* name(UINT atom) const;

private:
    std::vector<std::string> names_;                   // names_[i] is atom 0xC000 + i
    std::unordered_map<std::string, ATOM> by_name_;   // upper-cased name to atom
};

}  // namespace platform::user
