// The Zembrast emblem, drawn at any size: a cyan ring with four white studs
// around a white "Z" on black.  The picture and the icon are both drawn
// from it.
#pragma once

#include <vector>

namespace assets {

enum class Ink { Black, White, Cyan };

// size x size inks, top row first; the outermost row and column are black.
// The small emblem (an icon's) leaves out what would not survive the size:
// the studs, the inner ring, the shadow.
std::vector<Ink> draw_emblem(int size, bool small = false);

}  // namespace assets
