// DIALOG statements of the resource script.
#pragma once

#include "lexer.h"

#include <cstdint>
#include <vector>

namespace zrc {

// Reads what follows "name DIALOG" and returns the binary template.
std::vector<std::uint8_t> read_dialog(Lexer& lex);

}  // namespace zrc
