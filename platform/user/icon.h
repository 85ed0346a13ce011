// Icons: the platform's stock icons (IDI_xxx) and the icon groups of
// modules, each named by an icon handle.
#pragma once

#include "gdi/gdi.h"
#include "kernel/image.h"

#include <memory>
#include <utility>
#include <vector>

namespace platform::user {

struct Icon {
    WORD stock_id = 0;                       // IDI_xxx, or 0
    const ResourceEntry* group = nullptr;    // a module's icon group
    HINSTANCE instance;                      // whose group
};

class Icons {
public:
    void init();
    HICON stock(WORD id) const;
    HICON load(HINSTANCE instance, const ResourceEntry& group);
    // Draws the icon's 32 x 32 pixels with their top-left at (x, y).
    void draw(gdi::Gdi& gdi, gdi::DeviceContext& dc, int x, int y, HICON icon) const;
    Icon* get(HICON icon) const;

private:
    std::vector<std::unique_ptr<Icon>> icons_;
    std::vector<HICON> stock_;
    std::vector<std::pair<const ResourceEntry*, HICON>> loaded_;
};

}  // namespace platform::user
