// The program's lines on stderr: "zembrast: " and the text, its control
// characters escaped (\xNN), so that a setting or a file's name shows as
// what it is and writes nothing to the terminal of its own.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string escaped(std::string_view text);

// A failed call's errno in words, as a line says it.
std::string in_words(int error);

// One line.
void say(std::string_view text);

}  // namespace platform
