#include "profile/profile.h"

#include "base/say.h"
#include "kernel/ansi.h"
#include "profile/inifile.h"
#include "profile/store.h"
#include "session.h"
#include "trace/trace.h"
#include "user/notice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform::profile {

namespace {

// What a write is: a key set, a key removed, or a whole section removed.
std::string what(const char* section, const char* key) {
    if (!key) return "the section [" + std::string(section) + "]";
    return "the key " + std::string(key) + " of [" + std::string(section) + "]";
}

}  // namespace

std::optional<std::filesystem::path> resolve(const char* file) {
    // The integer test must come before the dereference: a pointer value below 65536 is a number,
    // not an address.
    if (!file || IS_INTRESOURCE(file) || !*file) return std::nullopt;
    std::string_view name(file);
    // Backslash and colon are refused too, although they are ordinary characters in a POSIX file
    // name, since in a Windows path they lead to another directory or drive.
    if (name == "." || name == ".." || name.find_first_of("/\\:") != std::string_view::npos) return std::nullopt;
    if (name.size() > 255) return std::nullopt;
    return session().windows_dir() / std::string(name);
}

std::optional<std::string> read(const std::filesystem::path& file, const char* section, const char* key) {
    std::string text;
    if (std::optional<Failure> failed = session().profiles.read(file, text)) {
        // A file not there reads as the defaults, as it should; one that is
        // there but cannot be read is said, once a cause.
        if (failed->reason != Failure::Reason::Missing && session().profiles.first_time(*failed, false))
            user::tell_failure(file.filename().string() + " cannot be read (" + describe(*failed) +
                               "): its values read as the defaults, and it is not written in this run");
        return std::nullopt;
    }
    return key ? find_value(text, section, key) : key_names(text, section);
}

bool write(const std::filesystem::path& file, const char* section, const char* key, const char* value) {
    if (!valid_section(section) || (key && !valid_key(key)) || (value && !valid_value(value))) return false;
    std::optional<Failure> failed = session().profiles.update(file, [&](const std::string& text) {
        return key ? set_value(text, section, key, value ? std::optional<std::string_view>(value) : std::nullopt)
                   : remove_section(text, section);
    });
    if (!failed) return true;
    // Told once a cause: the eight settings of OK on a full disk are one line.
    if (!session().profiles.first_time(*failed, true)) return false;
    std::string name = file.filename().string();
    std::string lost = what(section, key) + " was not written (nor will be what fails the same way after it)";
    if (failed->reason == Failure::Reason::LockHeld) user::tell_failure(name + " is locked by another program: " + lost);
    else if (failed->reason == Failure::Reason::WouldGrow)
        user::tell_failure(name + " would grow past its largest size: " + lost);
    else user::tell_failure(name + " cannot be written (" + describe(*failed) + "): " + lost);
    return false;
}

}  // namespace platform::profile

namespace {

bool is_secret(LPCSTR key) { return key && !IS_INTRESOURCE(key) && platform::ansi::equal_nocase(key, "Password"); }

// Tells a real string from null or an integer passed as a pointer; the calls below test with it
// before they read an argument as text.
bool plain(LPCSTR s) { return s && !IS_INTRESOURCE(s); }

// A list of zero-terminated names and its extra zero, cut to the buffer as
// the platform cuts it: what fits, and the two zeros that end a list.
INT copy_list(const std::string& names, LPSTR buffer, INT size) {
    if (!buffer || size <= 0) return 0;
    std::size_t room = static_cast<std::size_t>(size);
    // The names already end in a zero each, so one more byte completes the list. "ab" and "cd"
    // take 6 bytes and need a buffer of 7; the result is 5, which leaves out the last two zeros.
    if (names.size() + 1 <= room) {
        std::memcpy(buffer, names.data(), names.size());
        buffer[names.size()] = '\0';
        return static_cast<INT>(names.empty() ? 0 : names.size() - 1);
    }
    // With a single byte, room - 2 below would wrap to a huge length.
    if (room < 2) {
        buffer[0] = '\0';
        return 0;
    }
    // The same 6 bytes in a buffer of 5 give "ab", its zero and two more zeros, and the result is
    // 3. A name may be cut in the middle.
    std::memcpy(buffer, names.data(), room - 2);
    buffer[room - 2] = '\0';
    buffer[room - 1] = '\0';
    return static_cast<INT>(room - 2);
}

}  // namespace

UINT WINAPI GetPrivateProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, INT nDefault, LPCSTR lpszFilename) {
    // The default stands unless a value is found; a negative one comes back converted to unsigned.
    UINT result = static_cast<UINT>(nDefault);
    if (plain(lpszSection) && plain(lpszEntry)) {
        if (auto path = platform::profile::resolve(lpszFilename))
            if (auto value = platform::profile::read(*path, lpszSection, lpszEntry))
                result = static_cast<UINT>(platform::profile::read_number(*value));
    }
    platform::trace::Call call("GetPrivateProfileInt");
    call.text(plain(lpszSection) ? lpszSection : "").text(plain(lpszEntry) ? lpszEntry : "").num(nDefault)
        .text(plain(lpszFilename) ? lpszFilename : "");
    // Even the number read from a secret key stays out of the trace.
    if (is_secret(lpszEntry)) call.returns_text("***");
    else call.returns(result);
    return result;
}

INT WINAPI GetPrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault, LPSTR lpszReturnBuffer,
                                   INT cbReturnBuffer, LPCSTR lpszFilename) {
    // A null key asks for the names of the section's keys.
    bool names = !lpszEntry;
    std::string value = plain(lpszDefault) ? lpszDefault : "";
    std::optional<std::string> found;
    if (plain(lpszSection) && (names || plain(lpszEntry))) {
        if (auto path = platform::profile::resolve(lpszFilename))
            found = platform::profile::read(*path, lpszSection, names ? nullptr : lpszEntry);
    }
    INT copied = 0;
    // The default plays no part in a list of names: a missing file or section gives an empty one.
    if (names) {
        copied = copy_list(found.value_or(""), lpszReturnBuffer, cbReturnBuffer);
    } else if (lpszReturnBuffer && cbReturnBuffer > 0) {
        if (found) value = *found;
        // Cut to the buffer, zero included; a zero byte in the file ends the text.
        std::size_t n = std::min(std::strlen(value.c_str()), static_cast<std::size_t>(cbReturnBuffer - 1));
        // A value of 5 characters in a buffer of 4 is copied as 3 and a zero, and 3 is returned.
        // The size was checked to be positive, so the subtraction above cannot go below zero.
        std::memcpy(lpszReturnBuffer, value.data(), n);
        lpszReturnBuffer[n] = '\0';
        copied = static_cast<INT>(n);
    }
    platform::trace::Call call("GetPrivateProfileString");
    call.text(plain(lpszSection) ? lpszSection : "").text(plain(lpszEntry) ? lpszEntry : nullptr);
    // The default is masked like the result, since it is returned when the key is missing.
    if (is_secret(lpszEntry)) call.secret();
    else call.text(plain(lpszDefault) ? lpszDefault : "");
    call.num(cbReturnBuffer).text(plain(lpszFilename) ? lpszFilename : "");
    // The trace shows the buffer's text after any cut, as the caller sees it.
    if (is_secret(lpszEntry)) call.returns_text("***");
    else if (!names && lpszReturnBuffer && cbReturnBuffer > 0) call.returns_text(lpszReturnBuffer);
    else call.returns(copied);
    return copied;
}

BOOL WINAPI WritePrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString, LPCSTR lpszFilename) {
    // A null key removes the section; a null value removes the key.
    BOOL ok = FALSE;
    // Null is allowed for key and value because it asks for a removal, but an integer in either
    // place fails the call. With a null key the value is dropped, whatever it holds.
    if (plain(lpszSection) && (!lpszEntry || plain(lpszEntry)) && (!lpszString || plain(lpszString))) {
        if (auto path = platform::profile::resolve(lpszFilename))
            ok = platform::profile::write(*path, lpszSection, lpszEntry, lpszEntry ? lpszString : nullptr);
    }
    platform::trace::Call call("WritePrivateProfileString");
    call.text(plain(lpszSection) ? lpszSection : "").text(plain(lpszEntry) ? lpszEntry : nullptr);
    if (is_secret(lpszEntry)) call.secret();
    else call.text(plain(lpszString) ? lpszString : "");
    call.text(plain(lpszFilename) ? lpszFilename : "").returns(ok);
    return ok;
}
