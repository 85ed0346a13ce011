#include "user/window.h"

#include "kernel/ansi.h"
#include "session.h"
#include "trace/route.h"
#include "trace/trace.h"
#include "user/metrics.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace platform::user {

namespace {

LRESULT CALLBACK DesktopProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

WindowManager::WindowManager() = default;
WindowManager::~WindowManager() = default;

void WindowManager::init(Size screen) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DesktopProc;
    // A system colour index plus one stands for its brush, so that index 0 is not taken for no
    // brush.
    wc.hbrBackground = HBRUSH(COLOR_BACKGROUND + 1);
    wc.lpszClassName = "#32769";
    register_class(wc, true);

    auto w = std::make_unique<Window>();
    // The table gets the raw address. It stays good when the pointer moves into windows_ below,
    // since the Window itself does not move.
    w->handle = HWND(session().handles.allocate(HandleKind::Window, w.get()));
    // register_class appends, so the class just made is the last one.
    w->wclass = classes_.back().get();
    w->proc = w->wclass->proc;
    w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    w->rect = w->client = Rect{0, 0, screen.cx, screen.cy};
    // Taken before the move, which leaves w empty.
    desktop_ = w.get();
    windows_.emplace(w->handle.value, std::move(w));
    invalidate(*desktop_, Region(Rect{0, 0, screen.cx, screen.cy}), true);
}

void WindowManager::resize_screen(Size screen) {
    // Saved before the desktop changes, because the loop compares against it. On a 640x480 screen
    // a window at exactly 0,0,640,480 grows with it; one 460 high keeps its size.
    Rect old = desktop_->rect;
    Rect now{0, 0, screen.cx, screen.cy};
    desktop_->rect = desktop_->client = now;
    for (Window* top : top_level())
        if (top->rect == old) set_rect(top->handle, now, true);
    expose(now);
}

// ---------------------------------------------------------------------
// Classes

ATOM WindowManager::register_class(const WNDCLASS& wc, bool global) {
    // A class without a proper name or a procedure gets 0, which stands for failure throughout.
    if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !*wc.lpszClassName || !wc.lpfnWndProc)
        return 0;
    if (wc.cbClsExtra < 0 || wc.cbWndExtra < 0) return 0;
    // Names match without regard to case. A global class blocks its name for every module, while
    // two modules may each have a private class of the same name.
    for (const auto& c : classes_)
        if (ansi::equal_nocase(c->name.c_str(), wc.lpszClassName) && (c->global || c->instance == wc.hInstance))
            return 0;
    auto c = std::make_unique<WindowClass>();
    // The platform's own classes are named by number ("#32769"), and that
    // number is their atom; every other name takes one from the table.
    // (and the controls, which are the platform's too, number on from there).
    if (wc.lpszClassName[0] == '#' && std::isdigit(static_cast<unsigned char>(wc.lpszClassName[1])))
        c->atom = static_cast<ATOM>(std::atoi(wc.lpszClassName + 1));
    else if (global) c->atom = static_cast<ATOM>(0x8080 + classes_.size());
    else c->atom = session().atoms.add(wc.lpszClassName);
    // "#32769" yields 32769 and a global class registered after three others yields 0x8083. A
    // zero, as from "#0", drops the class before it joins the list.
    if (!c->atom) return 0;
    c->name = wc.lpszClassName;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->class_extra = wc.cbClsExtra;
    c->window_extra = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    c->global = global;
    // The list holds pointers, so a WindowClass keeps its address as the list grows;
    // Window::wclass depends on that.
    classes_.push_back(std::move(c));
    return classes_.back()->atom;
}

bool WindowManager::unregister_class(LPCSTR name, HINSTANCE instance) {
    for (auto it = classes_.begin(); it != classes_.end(); ++it) {
        const WindowClass& c = **it;
        if (c.global || c.instance != instance || !ansi::equal_nocase(c.name.c_str(), name)) continue;
        // A window points at its class for as long as it lives, so a class in use has to stay.
        for (const auto& [value, w] : windows_)
            if (w->wclass == &c) return false;
        // The erase invalidates the iterator, hence the return at once.
        classes_.erase(it);
        return true;
    }
    return false;
}

const WindowClass* WindowManager::find_class(LPCSTR name, HINSTANCE instance) const {
    if (!name || IS_INTRESOURCE(name)) return nullptr;
    const WindowClass* global = nullptr;
    for (const auto& c : classes_) {
        if (!ansi::equal_nocase(c->name.c_str(), name)) continue;
        // A module's own class wins wherever it stands in the list; a global match is remembered
        // while the search goes on.
        if (!c->global && c->instance == instance) return c.get();
        if (c->global) global = c.get();
    }
    return global;
}

// ---------------------------------------------------------------------
// The tree

Window* WindowManager::get(HWND hwnd) const {
    return session().handles.get<Window>(hwnd.value, HandleKind::Window);
}

std::vector<Window*> WindowManager::top_level() const { return desktop_->children; }

// Climbs until the parent is the desktop. Null and the desktop itself both give null, which
// callers take as no top-level window.
Window* WindowManager::top_level_of(Window* w) const {
    while (w && w->parent && w->parent != desktop_) w = w->parent;
    return w == desktop_ ? nullptr : w;
}

// w.parent has to be set already. The band is chosen by WS_EX_TOPMOST, so that bit must be settled
// before the call.
void WindowManager::insert_in_z_order(Window& w) {
    auto& siblings = w.parent->children;
    if (w.is_child()) {
        // Controls keep the order of their creation, which is the tab order.
        siblings.push_back(&w);
        return;
    }
    // A new top-level window goes in front of its band.
    auto it = siblings.begin();
    // With T1, T2 topmost and A, B not, a new C gives T1, T2, C, A, B. If all are topmost it goes
    // to the end; a topmost window itself goes to the very front.
    if (!w.topmost())
        it = std::find_if(siblings.begin(), siblings.end(), [](Window* s) { return !s->topmost(); });
    siblings.insert(it, &w);
}

// w.parent is left as it was, and bring_to_top counts on that to put the window back among the
// same siblings.
void WindowManager::remove_from_parent(Window& w) {
    if (!w.parent) return;
    auto& siblings = w.parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &w), siblings.end());
}

// Takes the window out and inserts it as if new, so an ordinary window still lands behind the
// topmost ones. Child windows keep their place, which is their tab order.
void WindowManager::bring_to_top(Window& w) {
    if (!w.parent || w.is_child()) return;
    auto& siblings = w.parent->children;
    if (!siblings.empty() && siblings.front() == &w) return;
    remove_from_parent(w);
    insert_in_z_order(w);
    if (w.visible()) expose(w.rect);
}

LRESULT WindowManager::send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = get(hwnd);
    if (!w || !w->proc) return 0;
    if (trace::route_on())
        trace::route_window(hwnd, w->wclass ? w->wclass->name.c_str() : "", w->proc, msg, wParam, lParam);
    return w->proc(hwnd, msg, wParam, lParam);
}

HWND WindowManager::create(const CreateParams& p) {
    const WindowClass* cls = find_class(p.class_name, p.instance);
    if (!cls) return nullptr;

    Window* parent = desktop_;
    HWND owner;
    // For a child, p.parent is the tree parent and must exist. For other windows it names an
    // owner, raised to its top-level window, and the tree parent stays the desktop.
    if (p.style & WS_CHILD) {
        parent = get(p.parent);
        if (!parent || parent == desktop_) return nullptr;
    } else if (p.parent) {
        Window* o = top_level_of(get(p.parent));
        if (!o) return nullptr;
        owner = o->handle;
    }

    auto owned = std::make_unique<Window>();
    Window& w = *owned;
    w.handle = HWND(session().handles.allocate(HandleKind::Window, &w));
    if (!w.handle) return nullptr;
    w.wclass = cls;
    w.proc = cls->proc;
    w.text = (p.title && !IS_INTRESOURCE(p.title)) ? p.title : "";
    // Visibility is held back until the end, so that show sees a change, sends WM_SHOWWINDOW and
    // exposes the window.
    w.style = p.style & ~WS_VISIBLE;
    if (!(w.style & (WS_CHILD | WS_POPUP))) w.style |= WS_CAPTION | WS_CLIPSIBLINGS;  // overlapped
    w.ex_style = p.ex_style;
    // A window owned by a topmost one stays in front of it: topmost too.
    if (Window* o = get(owner); o && o->topmost()) w.ex_style |= WS_EX_TOPMOST;
    w.parent = parent;
    w.owner = owner;
    w.instance = p.instance;
    w.id = (p.style & WS_CHILD) ? static_cast<WORD>(p.menu.value) : 0;
    w.extra.assign(static_cast<std::size_t>(cls->window_extra), 0);

    int x = p.x, y = p.y, cx = p.cx, cy = p.cy;
    // The default in x settles y too, and the default in cx settles cy: on a 640x480 screen the
    // size becomes 480x360.
    if (x == CW_USEDEFAULT) x = y = metric(SM_CYCAPTION);
    if (cx == CW_USEDEFAULT) {
        cx = desktop_->rect.width() * 3 / 4;
        cy = desktop_->rect.height() * 3 / 4;
    }
    // The position is relative to the parent's client area and becomes a screen position here:
    // 10,20 in a client area at 100,100 is 110,120. Negative sizes count as 0.
    w.rect = Rect::from_size(x, y, std::max(cx, 0), std::max(cy, 0)).offset(parent->client.left, parent->client.top);
    w.client = frame_to_client(w, w.rect);

    HWND hwnd = w.handle;
    // The window has to be in the map and in the tree before the first message, as its procedure
    // may already look it up or create children. The reference w stays valid through the move.
    windows_.emplace(hwnd.value, std::move(owned));
    insert_in_z_order(w);

    // 0 from WM_NCCREATE or -1 from WM_CREATE rejects the window. The lookups catch a procedure
    // that destroyed it itself, and destroy then merely returns false.
    if (!send(hwnd, WM_NCCREATE, 0, 0) || !get(hwnd) || send(hwnd, WM_CREATE, 0, 0) == -1 || !get(hwnd)) {
        destroy(hwnd);
        return nullptr;
    }
    Window* cw = get(hwnd);
    send(hwnd, WM_SIZE, 0, MAKELPARAM(cw->client.width(), cw->client.height()));
    cw = get(hwnd);
    if (!cw) return nullptr;
    send(hwnd, WM_MOVE, 0,
         MAKELPARAM(cw->client.left - cw->parent->client.left, cw->client.top - cw->parent->client.top));
    // A child is shown without being activated.
    if (p.style & WS_VISIBLE) show(hwnd, true, !(p.style & WS_CHILD));
    // Showing and activating send messages too, so the window may be gone by now.
    return get(hwnd) ? hwnd : HWND();
}

HWND WindowManager::next_to_activate(const Window& leaving) const {
    // The owner comes first, even if other windows lie in front of it; after that the frontmost
    // window that is visible, enabled and not being destroyed.
    if (Window* o = get(leaving.owner); o && o->visible() && o->enabled() && !o->destroying) return o->handle;
    for (Window* t : desktop_->children)
        if (t != &leaving && t->visible() && t->enabled() && !t->destroying) return t->handle;
    return nullptr;
}

bool WindowManager::destroy(HWND hwnd) {
    Window* w = get(hwnd);
    if (!w || w == desktop_ || w->destroying) return false;
    // Set before any message goes out: a handler that calls destroy again for this window gets
    // false instead of starting a second teardown.
    w->destroying = true;

    // Windows it owns go first, as they would be left without an owner.
    if (!w->is_child()) {
        // Handles are collected first, because each destroy changes the desktop's list of
        // children.
        std::vector<HWND> owned;
        for (Window* t : desktop_->children)
            if (t->owner == hwnd) owned.push_back(t->handle);
        for (HWND o : owned) destroy(o);
        if (!(w = get(hwnd))) return true;
    }

    // The bit goes before the expose, so that the walk passes over this window and marks what it
    // was hiding.
    if (w->visible()) {
        w->style &= ~WS_VISIBLE;
        expose(w->rect);
    }
    if (active_ == hwnd) {
        // Activation moves on while the window still exists and can be told. With no successor,
        // active_ is cleared before the messages, so handlers see no active window.
        HWND next = next_to_activate(*w);
        if (next) {
            activate(next, WA_ACTIVE);
        } else {
            active_ = nullptr;
            send(hwnd, WM_NCACTIVATE, FALSE, 0);
            send(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
            send(hwnd, WM_ACTIVATEAPP, FALSE, 0);
        }
    }
    // The focus may also sit in a descendant. It is cleared before the message, so a handler that
    // asks finds none.
    if (get(focus_) && (focus_ == hwnd || IsChild(hwnd, focus_))) {
        HWND old = focus_;
        focus_ = nullptr;
        send(old, WM_KILLFOCUS, 0, 0);
    }
    if (capture_ == hwnd) capture_ = nullptr;

    // The messages above may have ended the window already, so it is looked up once more.
    if ((w = get(hwnd))) destroy_tree(*w);
    return true;
}

// For a parent P with a child C the order is WM_DESTROY to P, WM_DESTROY and WM_NCDESTROY to C,
// then WM_NCDESTROY to P. C is freed before P, so its parent pointer is good for as long as it
// lives.
void WindowManager::destroy_tree(Window& w) {
    HWND hwnd = w.handle;
    // Set for descendants as well, so that destroy refuses them while their messages run.
    w.destroying = true;
    send(hwnd, WM_DESTROY, 0, 0);
    Window* alive = get(hwnd);
    if (!alive) return;
    // Children after their parent, front to back.
    std::vector<HWND> children;
    for (Window* c : alive->children) children.push_back(c->handle);
    for (HWND c : children)
        if (Window* cw = get(c)) destroy_tree(*cw);
    send(hwnd, WM_NCDESTROY, 0, 0);
    if ((alive = get(hwnd))) free_window(*alive);
}

void WindowManager::free_window(Window& w) {
    // Copied, because w ceases to exist with the last line here. The window has to leave its
    // parent's list before that, or the tree would keep a pointer to freed memory.
    HWND hwnd = w.handle;
    session().queue.forget_window(hwnd);
    session().dialogs.forget(hwnd);
    session().menus.forget(hwnd);
    if (focus_ == hwnd) focus_ = nullptr;
    if (active_ == hwnd) active_ = nullptr;
    if (capture_ == hwnd) capture_ = nullptr;
    if (last_active_ == hwnd) last_active_ = nullptr;
    remove_from_parent(w);
    session().handles.release(hwnd.value);
    windows_.erase(hwnd.value);
}

// ---------------------------------------------------------------------
// Geometry

namespace {

// How far the client area lies inside the window: the frame on every side,
// and the caption above.
struct NonClient {
    int edge = 0;
    int caption = 0;
};

NonClient non_client(DWORD style, DWORD ex_style) {
    NonClient nc;
    // A dialog or sizing frame comes first and sets the wide edge. Otherwise WS_DLGFRAME alone is
    // wide too, while WS_BORDER, alone or with it, gives the thin one.
    if ((ex_style & WS_EX_DLGMODALFRAME) || (style & WS_THICKFRAME))
        nc.edge = metric(SM_CXDLGFRAME);
    else if (style & (WS_BORDER | WS_DLGFRAME))
        nc.edge = (style & WS_DLGFRAME) && !(style & WS_BORDER) ? metric(SM_CXDLGFRAME) : metric(SM_CXBORDER);
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits are compared; a test for
    // non-zero would give a caption to a window with just a border.
    if ((style & WS_CAPTION) == WS_CAPTION) nc.caption = metric(SM_CYCAPTION) - metric(SM_CYBORDER);
    return nc;
}

}  // namespace

Rect WindowManager::frame_to_client(const Window& w, const Rect& rect) const {
    NonClient nc = non_client(w.style, w.ex_style);
    Rect c = rect.inflate(-nc.edge, -nc.edge);
    c.top += nc.caption;
    // A window smaller than its own frame gets an empty client area, not one turned inside out.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

// The reverse of frame_to_client, as long as nothing was clamped there. With an edge of 3 and a
// caption of 19, a client area 0,0,100,50 needs the frame -3,-22,103,53.
Rect WindowManager::client_to_frame(DWORD style, DWORD ex_style, const Rect& client) const {
    NonClient nc = non_client(style, ex_style);
    Rect r = client.inflate(nc.edge, nc.edge);
    r.top -= nc.caption;
    return r;
}

void WindowManager::set_rect(HWND hwnd, const Rect& rect, bool repaint) {
    Window* w = get(hwnd);
    if (!w || w == desktop_) return;
    Rect old = w->rect;
    Rect old_client = w->client;
    // Descendants hold screen positions too, so all of them shift by what the top left corner
    // moved. Their sizes stay, and they get no message.
    int dx = rect.left - old.left, dy = rect.top - old.top;
    w->rect = rect;
    w->client = frame_to_client(*w, rect);
    // Children move with their parent.
    std::vector<Window*> stack(w->children.begin(), w->children.end());
    while (!stack.empty()) {
        Window* c = stack.back();
        stack.pop_back();
        c->rect = c->rect.offset(dx, dy);
        c->client = c->client.offset(dx, dy);
        stack.insert(stack.end(), c->children.begin(), c->children.end());
    }
    // The old place shows what the window was covering, the new one the window itself.
    if (is_shown(*w)) {
        expose(old);
        expose(rect);
    }
    (void)repaint;  // what moved is always repainted, so that nothing stale stays on the screen
    if (old_client.width() != w->client.width() || old_client.height() != w->client.height())
        send(hwnd, WM_SIZE, 0, MAKELPARAM(w->client.width(), w->client.height()));
    // Looked up again after WM_SIZE, whose handler may have moved or destroyed the window; the
    // position compared is the one it has now.
    if ((w = get(hwnd)) && (old_client.left != w->client.left || old_client.top != w->client.top))
        send(hwnd, WM_MOVE, 0,
             MAKELPARAM(w->client.left - w->parent->client.left, w->client.top - w->parent->client.top));
}

bool WindowManager::show(HWND hwnd, bool visible, bool activate_it) {
    Window* w = get(hwnd);
    if (!w || w == desktop_) return false;
    bool was = w->visible();
    if (was != visible) {
        // Sent while the window still has its old state; the style bit changes afterwards.
        send(hwnd, WM_SHOWWINDOW, visible, 0);
        if (!(w = get(hwnd))) return was;
        if (visible) {
            w->style |= WS_VISIBLE;
        } else {
            w->style &= ~WS_VISIBLE;
            if (active_ == hwnd) {
                if (HWND next = next_to_activate(*w)) activate(next, WA_ACTIVE);
            }
        }
        // Serves both ways: a window now shown is marked itself, and one now hidden is skipped, so
        // what lay behind it is marked.
        if ((w = get(hwnd))) expose(w->rect);
    }
    // Applies to a window that was visible already, too: showing it again still brings it to the
    // front.
    if (visible && activate_it && (w = get(hwnd)) && !w->is_child()) activate(hwnd, WA_ACTIVE);
    // A window that appears under the pointer takes over its shape, though
    // the pointer did not move.
    session().input.refresh_cursor_shape();
    return was;
}

bool WindowManager::enable(HWND hwnd, bool enabled) {
    Window* w = get(hwnd);
    if (!w) return false;
    bool was_disabled = !w->enabled();
    if (was_disabled == !enabled) return was_disabled;
    if (enabled) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        if (focus_ == hwnd || IsChild(hwnd, focus_)) set_focus(nullptr);
        if (capture_ == hwnd) capture_ = nullptr;
    }
    // Nothing is repainted here: a control that looks different disabled
    // repaints itself on WM_ENABLE, and a window that does not (a saver's
    // owner under its prompt) keeps what it shows.
    send(hwnd, WM_ENABLE, enabled, 0);
    return was_disabled;
}

bool WindowManager::is_shown(const Window& w) const {
    for (const Window* p = &w; p; p = p->parent)
        if (!p->visible()) return false;
    return true;
}

Window* WindowManager::window_from_point(Point p) const {
    Window* hit = nullptr;
    for (Window* t : desktop_->children) {
        // The frontmost visible window with the point ends the search, enabled or not.
        if (t->visible() && t->rect.contains(p)) {
            hit = t;
            break;
        }
    }
    if (!hit) return desktop_;
    // Down through the children; a disabled child lets its parent have it.
    for (;;) {
        Window* deeper = nullptr;
        for (Window* c : hit->children) {
            if (c->visible() && !c->transparent() && c->rect.contains(p)) {
                deeper = c;
                break;
            }
        }
        // The descent ends at a disabled child, and siblings behind that child are not tried.
        if (!deeper || !deeper->enabled()) return hit;
        hit = deeper;
    }
}

Region WindowManager::visible_region(const Window& w, bool client_only) const {
    if (!is_shown(w)) return {};
    Rect area = client_only ? w.client : w.rect;
    // Clipped by the client area of every ancestor, not by its frame, so a child cannot cover its
    // parent's caption.
    for (const Window* p = w.parent; p; p = p->parent) area = area.intersect(p->client);
    Region region(area);
    // Siblings in front of the window, and in front of each ancestor.
    for (const Window* c = &w; c->parent; c = c->parent) {
        for (const Window* s : c->parent->children) {
            // The list runs front to back, so the loop stops at the window itself: of A, B, C,
            // window C loses A and B, and A loses nothing.
            if (s == c) break;
            if (s->visible() && !s->transparent()) region.subtract(s->rect);
        }
    }
    // A child shows only inside its parent's client area, so only there does
    // it hide its parent.
    for (const Window* child : w.children)
        if (child->visible() && !child->transparent()) region.subtract(child->rect.intersect(w.client));
    return region;
}

void WindowManager::invalidate(Window& w, const Region& client_region, bool erase) {
    // The update region never reaches outside the client area.
    for (const Rect& r : client_region.rects()) w.update.add(r.intersect({0, 0, w.client.width(), w.client.height()}));
    // Once asked for, erasing stays asked for: a later call without it does not take it back.
    if (!client_region.empty()) w.erase = w.erase || erase;
    // What the window paints covers its transparent children there.
    for (Window* c : w.children) {
        if (!c->transparent() || !c->visible()) continue;
        Region inside = client_region;
        // From the parent's client coordinates to the child's. With client areas at 100,100 and
        // 110,120, the point 15,25 becomes 5,5.
        inside.offset(w.client.left - c->client.left, w.client.top - c->client.top);
        inside.intersect({0, 0, c->client.width(), c->client.height()});
        if (!inside.empty()) invalidate(*c, inside, erase);
    }
}

namespace {

// A window before its children, the children in their order.
HWND first_to_paint(const Window& w, HWND filter) {
    // A hidden window hides its descendants, so the whole branch is left out.
    if (!w.visible()) return nullptr;
    // The filter decides which window may be returned, not where to look; the search still goes
    // down through the others.
    if ((w.frame || !w.update.empty()) && (!filter || w.handle == filter)) return w.handle;
    for (const Window* c : w.children)
        if (HWND h = first_to_paint(*c, filter)) return h;
    return nullptr;
}

}  // namespace

HWND WindowManager::next_to_paint(HWND filter) const { return first_to_paint(*desktop_, filter); }

// Clears all three marks that first_to_paint and the painting look at. While update or frame is
// set, next_to_paint can go on naming the window.
void WindowManager::validate_all(HWND hwnd) {
    if (Window* w = get(hwnd)) {
        w->update.clear();
        w->erase = false;
        w->frame = false;
    }
}

void WindowManager::collect_visible(Window& w, const Rect& screen_rect) {
    if (!w.visible()) return;
    Region vis = visible_region(w, false);
    vis.intersect(screen_rect);
    if (!vis.empty()) {
        // The frame, when any of it is in the exposed area.
        Region frame = vis;
        // What is left outside the client area belongs to the frame, which has just a flag and no
        // region of its own.
        frame.subtract(w.client);
        if (!frame.empty()) w.frame = true;
        Region inside = vis;
        inside.intersect(w.client);
        // From screen to client coordinates, as invalidate and the update region expect.
        inside.offset(-w.client.left, -w.client.top);
        invalidate(w, inside, true);
    }
    // Done even if the window shows nothing itself: one wholly covered by its children has an
    // empty region, while the children may need painting.
    for (Window* c : w.children) collect_visible(*c, screen_rect);
}

void WindowManager::expose(const Rect& screen_rect) {
    if (!screen_rect.empty()) collect_visible(*desktop_, screen_rect);
}

// ---------------------------------------------------------------------
// Activation and focus

bool WindowManager::activate(HWND hwnd, WORD how) {
    Window* w = get(hwnd);
    // A child stands for its top-level window. The desktop turns into null, which leaves no window
    // active.
    if (w && (w == desktop_ || w->is_child())) w = top_level_of(w);
    HWND target = w ? w->handle : HWND();
    if (target == active_) return true;
    HWND old = active_;
    // A window being destroyed is not asked, as it could otherwise hold on to the activation by
    // answering 0.
    if (Window* o = get(old); o && !o->destroying) {
        // A window that answers 0 keeps the activation.
        if (!send(old, WM_NCACTIVATE, FALSE, 0)) return false;
        send(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(target.value, 0));
    }
    // The messages to the old window may have destroyed the new one.
    if (target && !get(target)) return false;
    active_ = target;
    last_active_ = target;
    if (!target) {
        if (get(old)) send(old, WM_ACTIVATEAPP, FALSE, 0);
        return true;
    }
    bring_to_top(*get(target));
    // Sent just when no window was active before, that is, when activation comes in from outside;
    // between two windows it is left out.
    if (!get(old)) send(target, WM_ACTIVATEAPP, TRUE, 0);
    send(target, WM_NCACTIVATE, TRUE, 0);
    send(target, WM_ACTIVATE, how, MAKELPARAM(old.value, 0));
    return true;
}

HWND WindowManager::set_focus(HWND hwnd) {
    HWND old = focus_;
    Window* w = get(hwnd);
    // Null is a valid request and clears the focus; a handle that names no window is refused.
    if (hwnd && (!w || w == desktop_)) return nullptr;
    if (hwnd == old) return old;
    if (w) {
        Window* top = top_level_of(w);
        // The focus has to lie in the active window, so if activation is refused the focus stays
        // where it is.
        if (top && top->handle != active_ && !activate(top->handle, WA_ACTIVE)) return nullptr;
        // Activation may have moved the focus itself; the caller's choice wins.
        old = focus_;
        if (!get(hwnd)) return nullptr;
        if (hwnd == old) return old;
    }
    // Set before the messages, so that handlers which ask see the new focus.
    focus_ = hwnd;
    if (get(old)) send(old, WM_KILLFOCUS, hwnd.value, 0);
    // The WM_KILLFOCUS handler may have moved the focus or destroyed the window; then WM_SETFOCUS
    // would be wrong.
    if (focus_ == hwnd && get(hwnd)) send(hwnd, WM_SETFOCUS, old.value, 0);
    session().dialogs.focus_changed(old, hwnd);
    return old;
}

void WindowManager::deactivate_app() {
    HWND old = active_;
    if (!get(old)) return;
    if (!send(old, WM_NCACTIVATE, FALSE, 0)) return;  // refused: it keeps the activation
    send(old, WM_ACTIVATE, WA_INACTIVE, 0);
    send(old, WM_ACTIVATEAPP, FALSE, 0);
    // Left alone if a handler has activated another window meanwhile.
    if (active_ == old) active_ = nullptr;
    // Remembered for reactivate_app, which uses it if nothing is active and the window still
    // exists.
    last_active_ = old;
}

void WindowManager::reactivate_app() {
    if (!active_ && get(last_active_)) activate(last_active_, WA_ACTIVE);
}

}  // namespace platform::user
