/*
 * Turns the bytes of a dialog template into a DialogTemplate and back. Parsing goes strictly
 * forward through a Reader that remembers running out of bytes, so fields are read unchecked and
 * one test at the end rejects a short template. Where a field lies depends on those before it, so
 * one whose value is not kept must still be read. Building writes the fields in the same order; an
 * item with an empty class would not parse again.
 */
#include "user/dlgtemplate.h"

namespace platform::user {

namespace {

class Reader {
public:
    explicit Reader(std::span<const BYTE> b) : b_(b) {}
    bool ok() const { return ok_; }
    BYTE u8() {
        // Past the end a read gives 0 and ok_ stays false for good; the 0 also ends the loop in
        // text().
        if (pos_ >= b_.size()) {
            ok_ = false;
            return 0;
        }
        return b_[pos_++];
    }
    WORD u16() { return static_cast<WORD>(u8() | (u8() << 8)); }
    DWORD u32() { return u16() | (static_cast<DWORD>(u16()) << 16); }
    std::string text() {
        std::string s;
        for (BYTE c; ok_ && (c = u8()) != 0;) s += static_cast<char>(c);
        return s;
    }
    // A name that may be a number: 0xFF and a word.
    std::string name_or_number(std::optional<WORD>& number) {
        // The 0xFF is only peeked at, since any other byte here is the first character of a text,
        // or its terminating zero.
        if (pos_ < b_.size() && b_[pos_] == 0xFF) {
            ++pos_;
            number = u16();
            return "";
        }
        return text();
    }

private:
    std::span<const BYTE> b_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

const char* class_of(BYTE code) {
    switch (code) {
        case 0x80: return "button";
        case 0x81: return "edit";
        case 0x82: return "static";
        case 0x83: return "listbox";
        case 0x84: return "scrollbar";
        case 0x85: return "combobox";
        default: return nullptr;
    }
}

}  // namespace

std::optional<DialogTemplate> parse_template(std::span<const BYTE> bytes) {
    Reader r(bytes);
    DialogTemplate t;
    t.style = r.u32();
    BYTE count = r.u8();
    t.x = static_cast<INT>(r.u16());
    t.y = static_cast<INT>(r.u16());
    t.cx = static_cast<INT>(r.u16());
    t.cy = static_cast<INT>(r.u16());
    std::optional<WORD> menu;
    r.name_or_number(menu);  // dialogs with menus are not supported; the name is skipped
    t.cls = r.text();
    t.caption = r.text();
    if (t.style & DS_SETFONT) {
        t.points = r.u16();
        t.face = r.text();
    }
    for (int i = 0; i < count && r.ok(); ++i) {
        ItemTemplate item;
        item.x = static_cast<INT>(r.u16());
        item.y = static_cast<INT>(r.u16());
        item.cx = static_cast<INT>(r.u16());
        item.cy = static_cast<INT>(r.u16());
        item.id = r.u16();
        item.style = r.u32();
        BYTE code = r.u8();
        // With the high bit set the byte is a whole class code. Otherwise it is already the first
        // letter of a name: for "edit" spelled out, code is 'e' and text() supplies "dit".
        if (code & 0x80) {
            const char* cls = class_of(code);
            if (!cls) return std::nullopt;
            item.cls = cls;
        } else if (code) {
            item.cls = std::string(1, static_cast<char>(code)) + r.text();
        } else {
            return std::nullopt;  // a control needs a class
        }
        item.text = r.name_or_number(item.ordinal);
        BYTE extra = r.u8();
        // The item's extra bytes are stepped over so that the next item starts at the right place.
        for (int k = 0; k < extra; ++k) r.u8();
        t.items.push_back(std::move(item));
    }
    if (!r.ok()) return std::nullopt;
    return t;
}

std::vector<BYTE> build_template(const DialogTemplate& t) {
    std::vector<BYTE> b;
    auto u8 = [&](unsigned v) { b.push_back(static_cast<BYTE>(v)); };
    auto u16 = [&](unsigned v) { u8(v & 0xFF), u8((v >> 8) & 0xFF); };
    auto u32 = [&](DWORD v) { u16(v & 0xFFFF), u16(v >> 16); };
    auto text = [&](const std::string& s) {
        for (char c : s) u8(static_cast<BYTE>(c));
        u8(0);
    };
    u32(t.style);
    u8(static_cast<unsigned>(t.items.size()));
    u16(static_cast<WORD>(t.x)), u16(static_cast<WORD>(t.y)), u16(static_cast<WORD>(t.cx)), u16(static_cast<WORD>(t.cy));
    // An empty menu name, which parse_template reads and drops.
    u8(0);
    text(t.cls);
    text(t.caption);
    if (t.style & DS_SETFONT) {
        u16(t.points);
        text(t.face);
    }
    for (const ItemTemplate& i : t.items) {
        u16(static_cast<WORD>(i.x)), u16(static_cast<WORD>(i.y)), u16(static_cast<WORD>(i.cx)), u16(static_cast<WORD>(i.cy));
        u16(i.id);
        u32(i.style);
        // Other classes go out by name, even "listbox", which has a code; parse_template gives the
        // same cls for either form.
        if (i.cls == "button") u8(0x80);
        else if (i.cls == "edit") u8(0x81);
        else if (i.cls == "static") u8(0x82);
        else text(i.cls);
        if (i.ordinal) {
            u8(0xFF);
            u16(*i.ordinal);
        } else {
            text(i.text);
        }
        u8(0);
    }
    return b;
}

}  // namespace platform::user
