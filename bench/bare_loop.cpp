// bare_loop: what the saver draws, done by a plain SDL2 program with nothing
// between it and SDL -- the yardstick of bench/side_by_side.sh.  A full
// screen window of SDL's shared-memory window surface; every 50 ms the
// picture (the saver's own bitmap) moves as the saver's does, is copied to
// its new place, the two strips it uncovered are filled black, and the three
// rectangles are presented; SIGTERM ends it.
//
//   bare_loop PICTURE.bmp
#include "motion.h"
#include "picture.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void fill(SDL_Surface* s, SDL_Rect r) {
    SDL_Rect all{0, 0, s->w, s->h};
    SDL_Rect c;
    if (r.w > 0 && r.h > 0 && SDL_IntersectRect(&r, &all, &c)) SDL_FillRect(s, &c, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bare_loop PICTURE.bmp\n");
        return 2;
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_loop: %s\n", SDL_GetError());
        return 2;
    }
    Picture pic;
    if (!load_picture(argv[1], pic)) {
        std::fprintf(stderr, "bare_loop: cannot read %s\n", argv[1]);
        return 2;
    }
    SDL_DisplayMode dm;
    SDL_GetDesktopDisplayMode(0, &dm);
    SDL_Window* window = SDL_CreateWindow("bare_loop", 0, 0, dm.w, dm.h, SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_Surface* screen = SDL_GetWindowSurface(window);
    SDL_FillRect(screen, nullptr, 0);
    SDL_UpdateWindowSurface(window);

    bench::Motion m;
    Uint64 due = SDL_GetTicks64() + 50;
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) {
                SDL_DestroyWindow(window);
                SDL_Quit();
                return 0;
            }
        Uint64 now = SDL_GetTicks64();
        if (now < due) {
            SDL_WaitEventTimeout(nullptr, static_cast<int>(due - now));
            continue;
        }
        due += 50;
        int old_x = m.x, old_y = m.y;
        if (!m.step(screen->w, screen->h, pic.height)) continue;
        int x = m.x, y = m.y;
        SDL_LockSurface(screen);
        for (int row = 0; row < pic.height; ++row) {
            int sy = y + row;
            if (sy < 0 || sy >= screen->h) continue;
            int from = std::max(0, -x), to = std::min(pic.width, screen->w - x);
            if (from >= to) continue;
            Uint32* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(screen->pixels) + sy * screen->pitch) + x + from;
            std::copy(pic.pixels.begin() + row * pic.width + from, pic.pixels.begin() + row * pic.width + to, dst);
        }
        SDL_UnlockSurface(screen);
        fill(screen, {old_x, old_y, x - old_x, pic.height});
        SDL_Rect strip = y > old_y ? SDL_Rect{old_x, old_y, pic.width, y - old_y}
                                   : SDL_Rect{old_x, y + pic.height, pic.width, old_y - y};
        fill(screen, strip);
        SDL_Rect rects[3] = {{x, y, pic.width, pic.height}, {old_x, old_y, std::max(0, x - old_x), pic.height}, strip};
        SDL_Rect all{0, 0, screen->w, screen->h};
        SDL_Rect clipped[3];
        int n = 0;
        for (const SDL_Rect& r : rects)
            if (r.w > 0 && r.h > 0 && SDL_IntersectRect(&r, &all, &clipped[n])) ++n;
        SDL_UpdateWindowSurfaceRects(window, clipped, n);
    }
}
