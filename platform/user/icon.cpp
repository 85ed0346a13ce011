#include "user/icon.h"

#include "kernel/resource.h"
#include "session.h"
#include "trace/trace.h"

namespace platform::user {

void Icons::init() {
    for (WORD id : {32512, 32513, 32514, 32515, 32516}) {
        icons_.push_back(std::make_unique<Icon>(Icon{id, nullptr}));
        stock_.push_back(HICON(session().handles.allocate(HandleKind::Icon, icons_.back().get())));
    }
}

HICON Icons::stock(WORD id) const {
    for (HICON h : stock_)
        if (get(h)->stock_id == id) return h;
    return nullptr;
}

HICON Icons::load(const ResourceEntry& group) {
    // One handle for each group: loading it again gives the same icon.
    for (const auto& [entry, handle] : loaded_)
        if (entry == &group) return handle;
    icons_.push_back(std::make_unique<Icon>(Icon{0, &group}));
    HICON h = HICON(session().handles.allocate(HandleKind::Icon, icons_.back().get()));
    loaded_.emplace_back(&group, h);
    return h;
}

Icon* Icons::get(HICON icon) const { return session().handles.get<Icon>(icon.value, HandleKind::Icon); }

}  // namespace platform::user

HICON WINAPI LoadIcon(HINSTANCE hinst, LPCSTR lpszIcon) {
    auto& icons = platform::session().icons;
    HICON icon;
    if (!hinst) {
        if (IS_INTRESOURCE(lpszIcon)) icon = icons.stock(static_cast<WORD>(reinterpret_cast<std::uintptr_t>(lpszIcon)));
    } else if (const platform::ResourceEntry* e = platform::kernel::find_resource(hinst, RT_GROUP_ICON, lpszIcon)) {
        icon = icons.load(*e);
    }
    platform::trace::Call("LoadIcon").handle(hinst).text(lpszIcon).returns(icon);
    return icon;
}
