#include "support/picture.h"

#include "support/temp_dir.h"

#include <algorithm>
#include <set>

namespace testsupport {

namespace {

Image load_picture() {
    std::string f = read_file(SOURCE_DIR "/saver/resources/krelvanor.bmp");
    // at() throws on a file that is too short instead of reading past its end.
    auto u8 = [&](std::size_t at) { return static_cast<unsigned char>(f.at(at)); };
    Image img;
    img.width = img.height = kPictureSize;
    img.pixels.resize(kPictureSize * kPictureSize);
    // Rows in a BMP are padded to a multiple of four bytes; 116 is one already, so the rows follow
    // each other without gaps.
    for (int y = 0; y < kPictureSize; ++y)
        for (int x = 0; x < kPictureSize; ++x) {
            // 8 bits a pixel after a 1024-byte colour table, bottom row first.
            unsigned index = u8(14 + 40 + 1024 + static_cast<std::size_t>(kPictureSize - 1 - y) * kPictureSize + x);
            // Table entries are four bytes, blue first: index 2 starts at 54 + 8 = 62, with blue
            // at 62, green at 63 and red at 64.
            std::size_t e = 14 + 40 + index * 4;
            img.pixels[static_cast<std::size_t>(y) * kPictureSize + x] = (u8(e + 2) << 16) | (u8(e + 1) << 8) | u8(e);
        }
    return img;
}

// What the screenshot should have at (x, y) with the picture at the place.
std::uint32_t expected_at(Place at, int x, int y) {
    bool inside = x >= at.x && x < at.x + kPictureSize && y >= at.y && y < at.y + kPictureSize;
    return inside ? picture().at(x - at.x, y - at.y) : 0;
}

}  // namespace

const Image& picture() {
    static const Image pic = load_picture();
    return pic;
}

std::vector<Place> default_motion(int width, int height) {
    std::vector<Place> places;
    int x = -110, y = 0, velocity = 0;
    do {
        velocity += 3;
        x += 5;
        y += velocity;
        // The place is kept even when it is past the edge; only the direction turns. At height 480
        // the 16th step reaches y = 408 with velocity 48, and 408 + 116 > 480 makes it -48, so the
        // next step goes to 363.
        if (y + kPictureSize > height && velocity > 0) velocity = -velocity;
        if (x > width || y > height) {
            // The velocity has to be reset too, or the next round would not repeat this one. The
            // start is the last place in the list, not the first.
            velocity = 0;
            x = -110;
            y = 0;
        }
        places.push_back({x, y});
    } while (!(x == -110 && y == 0));
    return places;
}

::testing::AssertionResult PictureAt(const Image& shot, Place at) {
    if (shot.pixels.empty()) return ::testing::AssertionFailure() << "no screenshot";
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (std::uint32_t expected = expected_at(at, x, y); shot.at(x, y) != expected)
                return ::testing::AssertionFailure() << "at " << x << "," << y << " the screenshot has " << std::hex
                                                     << shot.at(x, y) << ", the picture at " << std::dec << at.x
                                                     << "," << at.y << " makes " << std::hex << expected;
    return ::testing::AssertionSuccess();
}

namespace {

// What is not black: the picture lies around it.
struct Bounds {
    int left, top, right, bottom;  // inclusive; right < 0 when all is black
};

Bounds not_black(const Image& shot) {
    // Starts inside out, so the first lit pixel sets all four sides, and an all-black shot keeps
    // right at -1.
    Bounds b{shot.width, shot.height, -1, -1};
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.at(x, y)) {
                b.left = std::min(b.left, x), b.right = std::max(b.right, x);
                b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
            }
    return b;
}

}  // namespace

std::optional<Place> find_picture(const Image& shot) {
    Bounds b = not_black(shot);
    std::vector<Place> candidates;
    // The bounds are inclusive, hence the + 1: lit columns 10 to 120 allow x from 5 to 10.
    for (int y = b.bottom - kPictureSize + 1; y <= b.top; ++y)
        for (int x = b.right - kPictureSize + 1; x <= b.left; ++x) candidates.push_back({x, y});
    return find_picture(shot, candidates);
}

std::optional<Place> find_picture(const Image& shot, const std::vector<Place>& candidates) {
    // Only places that cover all that is not black are looked at closely.
    auto [left, top, right, bottom] = not_black(shot);
    // Black matches a candidate that lies wholly off the screen, so an all-black shot has to be
    // turned away here.
    if (right < 0) return std::nullopt;
    for (Place at : candidates) {
        if (left < at.x || top < at.y || right >= at.x + kPictureSize || bottom >= at.y + kPictureSize) continue;
        bool same = true;
        for (int y = std::max(at.y, 0); same && y < std::min(at.y + kPictureSize, shot.height); ++y)
            for (int x = std::max(at.x, 0); same && x < std::min(at.x + kPictureSize, shot.width); ++x)
                same = shot.at(x, y) == expected_at(at, x, y);
        if (same) return at;
    }
    return std::nullopt;
}

std::optional<Image> halved(const Image& shot) {
    if (shot.width % 2 || shot.height % 2) return std::nullopt;
    Image half{shot.width / 2, shot.height / 2, std::vector<std::uint32_t>(shot.pixels.size() / 4)};
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            if (shot.at(x, y) != shot.at(x & ~1, y & ~1)) return std::nullopt;
            half.pixels[static_cast<std::size_t>(y / 2) * half.width + x / 2] = shot.at(x, y);
        }
    return half;
}

int field_pixels(const Image& shot, std::uint32_t colour) {
    int n = 0;
    for (std::uint32_t p : shot.pixels) {
        if (p != 0 && p != colour) return -1;
        n += p != 0;
    }
    return n;
}

}  // namespace testsupport
