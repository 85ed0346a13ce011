// The saver's picture as a user sees it: its pixels, the places the default
// motion puts it on a screen of some size, and where a screenshot shows it.
#pragma once

#include "support/png.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace testsupport {

struct Place {
    int x, y;
    friend bool operator==(Place, Place) = default;
};

constexpr int kPictureSize = 116;

// The picture's own pixels, from its file.
const Image& picture();

// Every place the default settings (start at -110, 0; 5 to the right; a
// gravity of 3) put the picture on a screen of the size, in one round from
// the start to the start again.
std::vector<Place> default_motion(int width, int height);

// Whether the screenshot is black but for the picture at the place; says
// where not.
::testing::AssertionResult PictureAt(const Image& shot, Place at);

// The place among the candidates (by default, any place) where the
// screenshot shows the picture, black all around it; none when it shows it
// at none of them.
std::optional<Place> find_picture(const Image& shot, const std::vector<Place>& candidates);
std::optional<Place> find_picture(const Image& shot);

// A screenshot of a screen at scale 2 at half its size: one pixel of each
// two by two; none when some two by two are not one colour.
std::optional<Image> halved(const Image& shot);

// The lock holder's own prompt, its field on black: how many of the shot's
// pixels are the field's (frame and dots, of `colour`: dim while a wrong
// guess's wait lasts), -1 where anything else shows.
int field_pixels(const Image& shot, std::uint32_t colour = 0xC0C0C0);

}  // namespace testsupport
