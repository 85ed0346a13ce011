// A module's resources: found by type and name (numbers or texts, names
// matched without regard to case), loaded into global memory handles and
// locked to reach their bytes.  The bytes are the module image's own and
// stay where they are for the whole run.
#pragma once

#include "kernel/image.h"

#include <memory>
#include <vector>

namespace platform::kernel {

const ResourceEntry* find_resource(HINSTANCE instance, LPCSTR type, LPCSTR name);

class Resources {
public:
    HRSRC info(const ResourceEntry& entry);
    const ResourceEntry* entry(HRSRC info) const;
    HGLOBAL load(const ResourceEntry& entry);
    void* lock(HGLOBAL memory);
    bool unlock(HGLOBAL memory);
    bool free(HGLOBAL memory);
    std::size_t loaded() const;  // loaded and not yet freed

private:
    struct Loaded {
        const ResourceEntry* entry;
        int locks = 0;
    };
    std::vector<std::unique_ptr<const ResourceEntry*>> infos_;
    std::vector<std::unique_ptr<Loaded>> loaded_;
};

}  // namespace platform::kernel
