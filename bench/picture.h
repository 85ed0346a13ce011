// The saver's own bitmap as 32-bit pixels 0x00RRGGBB, top row first: what
// the bare loops of bench/side_by_side.sh draw.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

inline bool load_picture(const char* path, Picture& out) {
    SDL_Surface* bmp = SDL_LoadBMP(path);
    if (!bmp) return false;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(bmp, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(bmp);
    if (!rgb) return false;
    out.width = rgb->w;
    out.height = rgb->h;
    out.pixels.resize(static_cast<std::size_t>(rgb->w) * rgb->h);
    for (int y = 0; y < rgb->h; ++y)
        std::memcpy(&out.pixels[static_cast<std::size_t>(y) * rgb->w],
                    static_cast<const Uint8*>(rgb->pixels) + y * rgb->pitch, static_cast<std::size_t>(rgb->w) * 4);
    SDL_FreeSurface(rgb);
    return true;
}
