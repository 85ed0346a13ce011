#include "emblem.h"

#include <cmath>

namespace assets {

namespace {

// The emblem in unit coordinates: (0, 0) is the centre, 1 the ring's outer
// edge.  Which ink covers the point?
Ink ink_at(double x, double y, bool small) {
    double r = std::hypot(x, y);
    if (r > 1.0) return Ink::Black;
    if (small) {
        if (r > 0.78) return Ink::Cyan;
        const double bar = 0.2, half = 0.5;
        bool top = std::abs(x) <= half && std::abs(y + half - bar / 2) <= bar / 2;
        bool bottom = std::abs(x) <= half && std::abs(y - half + bar / 2) <= bar / 2;
        bool diagonal = std::abs(x + y) / std::sqrt(2.0) <= bar * 0.8 && std::abs(y) <= half && std::abs(x) <= half;
        return top || bottom || diagonal ? Ink::White : Ink::Black;
    }
    if (r > 0.86) {
        // Four white studs set into the ring, on the diagonals.
        const double s = 0.93 / std::sqrt(2.0);
        for (double sx : {-s, s})
            for (double sy : {-s, s})
                if (std::hypot(x - sx, y - sy) < 0.075) return Ink::White;
        return Ink::Cyan;
    }
    if (r > 0.80) return Ink::Black;
    if (r > 0.76) return Ink::White;  // a thin inner ring
    if (r > 0.70) return Ink::Black;
    // The Z: two bars and the diagonal between their ends, with a cyan
    // shadow under each stroke.
    const double bar = 0.13, half = 0.44;
    auto on_z = [&](double px, double py) {
        if (std::abs(px) <= half && std::abs(py + half - bar / 2) <= bar / 2) return true;  // top bar
        if (std::abs(px) <= half && std::abs(py - half + bar / 2) <= bar / 2) return true;  // bottom bar
        // The diagonal from the top bar's right end to the bottom bar's left end.
        double d = std::abs(px + py) / std::sqrt(2.0);
        return d <= bar * 0.78 && std::abs(py) <= half && std::abs(px) <= half;
    };
    if (on_z(x, y)) return Ink::White;
    if (on_z(x - 0.06, y - 0.06)) return Ink::Cyan;
    return Ink::Black;
}

}  // namespace

std::vector<Ink> draw_emblem(int size, bool small) {
    std::vector<Ink> out(static_cast<std::size_t>(size) * size, Ink::Black);
    // Each pixel takes the ink that covers most of it, from 4 x 4 samples.
    const int samples = 4;
    double radius = (size - 2) / 2.0;  // leaves the outer row and column black
    for (int py = 1; py < size - 1; ++py) {
        for (int px = 1; px < size - 1; ++px) {
            int count[3] = {0, 0, 0};
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    double x = (px + (sx + 0.5) / samples - size / 2.0) / radius;
                    double y = (py + (sy + 0.5) / samples - size / 2.0) / radius;
                    ++count[static_cast<int>(ink_at(x, y, small))];
                }
            int best = 0;
            for (int i = 1; i < 3; ++i)
                if (count[i] > count[best]) best = i;
            out[static_cast<std::size_t>(py) * size + px] = static_cast<Ink>(best);
        }
    }
    return out;
}

}  // namespace assets
