#!/usr/bin/env bash
# Installing from outside.  "cmake --install" into a DESTDIR: the program
# runs from there and finds its help there.  The Debian package: cpack makes
# it from this build; apt-get installs it on this machine (or, where
# installing is not possible, it is unpacked into a folder of its own); the
# installed program runs from the PATH, headless, and finds its help;
# removing the package leaves nothing behind.  lintian, pedantic and with its
# notes, finds nothing in it when the build has a maintainer.  Exit 77 says
# the test skips, and why.
#
#   package_test.sh BUILD_DIR MAINTAINER PLACEHOLDER
# (the maintainer the build chose, and the placeholder it signs with when it
# has none)
set -euo pipefail
build=$1 maintainer=$2 placeholder=$3
src=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAILED: $*" >&2; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed: the package test skips"; exit 77; }
done
work=$(mktemp -d)
installed=""
cleanup() {
    [ -n "$installed" ] && apt-get remove --purge -y zembrast >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

# The program installed under the prefix runs from the PATH: the saver ends
# on a key, the settings find their help, the manual page renders cleanly.
check_installed() {
    local prefix=$1
    (
    export PATH="$prefix/bin:/usr/bin:/bin" ZEMBRAST_BACKEND=headless ZEMBRAST_WINDIR="$work/windows" \
           ZEMBRAST_TRACE="$work/trace.txt" ZEMBRAST_SCRIPT="$work/script.txt" XDG_RUNTIME_DIR="$work"
    [ "$(command -v zembrast)" = "$prefix/bin/zembrast" ] || fail "zembrast is not on the PATH: $(command -v zembrast)"
    echo "at 500 key A" >"$work/script.txt"
    status=0; zembrast /s || status=$?
    [ "$status" -eq 0 ] || fail "zembrast /s ended with $status"
    # A protected saver on X finds its lock's holder where the program is
    # installed (on a display that is not there, the holder says so).
    mkdir -p "$work/windows"
    printf '[ScreenSaver.ZEMBRAST]\nPWProtected=1\n' >"$work/windows/control.ini"
    said=$(ZEMBRAST_BACKEND=x11 DISPLAY=:65000 zembrast /s 2>&1) && fail "a protected saver ran on no display"
    [[ "$said" == *"cannot open the display :65000"* ]] && [[ "$said" != *"lock's holder"* ]] ||
        fail "the installed saver did not start its lock's holder: $said"
    rm "$work/windows/control.ini"
    printf 'at 100 key F1\nat 200 key Escape\nat 300 key Escape\n' >"$work/script.txt"
    status=0; zembrast /c || status=$?
    [ "$status" -eq 1 ] || fail "zembrast /c ended with $status"
    grep -q 'WinHelp .* "zembrast.hlp" 1 100 -> 1' "$work/trace.txt" || fail "no help: $(grep WinHelp "$work/trace.txt")"
    for page in zembrast zembrast-xscreensaver; do
        [ -z "$(zcat "$prefix/share/man/man6/$page.6.gz" | groff -man -ww -Tutf8 -z 2>&1)" ] ||
            fail "the manual page $page(6) renders with warnings"
    done
    # Its command puts the saver in a user's list of xscreensaver.
    mkdir -p "$work/home"
    echo 'programs: qix -root' >"$work/home/.xscreensaver"
    HOME="$work/home" zembrast-xscreensaver >/dev/null || fail "zembrast-xscreensaver failed"
    grep -q 'zembrast -s' "$work/home/.xscreensaver" || fail "zembrast-xscreensaver did not add the saver"
    )
}

# cmake --install into a DESTDIR: runs from there, help included.
DESTDIR="$work/destdir" cmake --install "$build" --prefix /opt/zembrast >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install failed"; }
check_installed "$work/destdir/opt/zembrast"
echo "installed into a DESTDIR and run from there"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack could not make the package"; }
deb=$(ls "$work"/out/zembrast_*.deb)
echo "made $(basename "$deb")"

# It is signed by the build's maintainer, in its control file and changelog.
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] ||
    fail "the package's maintainer is $(dpkg-deb -f "$deb" Maintainer), not $maintainer"
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/zembrast/changelog.gz | gzip -dc |
    grep -qF -- " -- $maintainer  " || fail "the changelog is not signed by $maintainer"

# It carries the licence of LICENSE, in Debian's machine-readable form.
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/zembrast/copyright) ||
    fail "the package has no copyright file"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' <<<"$copyright" ||
    fail "the copyright file is not in Debian's machine-readable format: $copyright"
printf 'Files: *\nCopyright: %s\nLicense: Expat\n' "$(sed -n 's/^Copyright (c) //p' "$src/LICENSE")" >"$work/files.expected"
awk '/^Files: /,/^$/' <<<"$copyright" | sed '/^$/d' | diff "$work/files.expected" - ||
    fail "the copyright file's Files paragraph is not LICENSE's"
# The licence's paragraph holds LICENSE's permission notice, line for line:
# each indented by a space, an empty one written " .".
sed -n '/^Permission is hereby granted/,$p' "$src/LICENSE" | sed 's/^$/./; s/^/ /' >"$work/notice.expected"
awk 'BEGIN { RS = ""; FS = "\n" } $1 == "License: Expat" && NF > 1 { for (i = 2; i <= NF; i++) print $i }' <<<"$copyright" |
    diff "$work/notice.expected" - || fail "the copyright file's licence is not LICENSE's permission notice"

# lintian, pedantic and with its notes too, finds nothing when the build has
# a maintainer; with the placeholder, only the placeholder's address.
if command -v lintian >/dev/null; then
    lintian --allow-root --pedantic --display-info --color never "$deb" >"$work/lintian.log" 2>&1 || true
    if [ "$maintainer" != "$placeholder" ]; then
        [ ! -s "$work/lintian.log" ] || fail "lintian: $(cat "$work/lintian.log")"
        echo "lintian --pedantic -I: nothing"
    else
        tags=$(grep -vE '^E: zembrast: (bogus-mail-host Maintainer|bogus-mail-host-in-debian-changelog) ' "$work/lintian.log" || true)
        [ -z "$tags" ] || fail "lintian: $tags"
        echo "the build has no maintainer: lintian --pedantic -I finds the placeholder's address, nothing else"
    fi
else
    echo "lintian is not installed: the package is not checked by it"
fi

# Its dependencies come from what the program links, and the fonts.
depends=$(dpkg-deb -f "$deb" Depends)
for p in libpulse0 libsdl2-2.0-0 libpng16-16 libfreetype6 libxcb1 libxkbcommon-x11-0 "fonts-liberation2 | fonts-dejavu-core"; do
    [[ "$depends" == *"$p"* ]] || fail "Depends lacks $p: $depends"
done
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$')
for f in /usr/bin/zembrast /usr/libexec/zembrast/zembrast-holder /usr/bin/zembrast-xscreensaver /usr/share/zembrast/zembrast.hlp /usr/share/zembrast/control.hlp \
         /usr/share/man/man6/zembrast.6.gz /usr/share/man/man6/zembrast-xscreensaver.6.gz \
         /usr/share/xscreensaver/config/zembrast.xml \
         /usr/share/applications/zembrast-settings.desktop /usr/share/icons/hicolor/48x48/apps/zembrast.png \
         /usr/share/doc/zembrast/copyright /usr/share/doc/zembrast/changelog.gz; do
    grep -qx "$f" <<<"$files" || fail "the package lacks $f"
done

# Installed for real where the test may, else unpacked beside it.
root=""
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null &&
   ! dpkg-query -W -f='${Status}' zembrast 2>/dev/null | grep -q "install ok installed"; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" >"$work/apt.log" 2>&1 ||
        { cat "$work/apt.log"; fail "apt-get could not install the package"; }
    installed=yes
    echo "installed with apt-get"
else
    root="$work/root"
    dpkg-deb -x "$deb" "$root"
    echo "not root, or zembrast is installed already: unpacked into a folder instead of installed"
fi

check_installed "$root/usr"

# The settings' entry in the desktop's menu is valid and opens them.
desktop="$root/usr/share/applications/zembrast-settings.desktop"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
else
    echo "desktop-file-validate is not installed: the desktop entry is not validated"
fi
grep -qx 'Exec=zembrast /c' "$desktop" || fail "the desktop entry does not open the settings"

if [ -n "$installed" ]; then
    apt-get remove --purge -y zembrast >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get could not remove it"; }
    installed=""
    while read -r f; do
        [ ! -e "$f" ] || fail "$f is left behind"
    done <<<"$files"
    [ ! -e /usr/share/zembrast ] || fail "/usr/share/zembrast is left behind"
    echo "removed, nothing left behind"
fi
echo "PASSED"
