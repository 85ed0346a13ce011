#!/usr/bin/env bash
# The package's maintainer is whoever builds it: ZEMBRAST_MAINTAINER given to
# the build, else DEBFULLNAME and DEBEMAIL as Debian's tools read them, else
# git's user of the clone, else the placeholder, and the build says so.  Each
# row runs the build's choice (packaging/maintainer.cmake) with only its own
# environment, git identity and source folder.  Exit 77 says the test skips.
#
#   maintainer_test.sh CMAKE SOURCE_DIR
set -euo pipefail
cmake=$1 src=$2
fail() { echo "FAILED: $*" >&2; exit 1; }
command -v git >/dev/null || { echo "SKIPPED: git is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git init -q "$work/clone"
mkdir "$work/tarball" "$work/home"
cat >"$work/choose.cmake" <<EOF
cmake_minimum_required(VERSION 3.25)
include("$src/packaging/maintainer.cmake")
zembrast_maintainer(chosen "\${DIR}")
message(NOTICE "chosen: \${chosen}")
EOF

placeholder="The Zembrast developers <zembrast@localhost>"
gina="Gina Given <gina@example.org>"
gus_name="Gus Git" gus_email="gus@example.org"
# what | ZEMBRAST_MAINTAINER | DEBFULLNAME | DEBEMAIL | git's identity: clone, global | folder | expected
# (an empty field: not set; "error: TEXT", the build stops saying TEXT; "+ TEXT", it also says TEXT)
rows=(
    "given, before all the others|$gina|Dee Deb|dee@example.org|clone|clone|chosen: $gina"
    "the placeholder given names nobody|$placeholder|Dee Deb|dee@example.org|clone|clone|chosen: Dee Deb <dee@example.org>"
    "Debian's pair, before git|||Dee Deb <dee@example.org>|clone|clone|chosen: Dee Deb <dee@example.org>"
    "DEBFULLNAME and DEBEMAIL||Dee Deb|dee@example.org|clone|clone|chosen: Dee Deb <dee@example.org>"
    "DEBFULLNAME names DEBEMAIL's address||Other Name|Dee Deb <dee@example.org>||clone|chosen: Other Name <dee@example.org>"
    "an address without a name is passed over|||dee@example.org|clone|clone|chosen: $gus_name <$gus_email>+ passed over"
    "git's user of the clone||||clone|clone|chosen: $gus_name <$gus_email>"
    "git's global user, of a clone||||global|clone|chosen: $gus_name <$gus_email>"
    "git's global user, but no clone||||global|tarball|chosen: $placeholder+ has no maintainer"
    "nobody: the placeholder, said|||||clone|chosen: $placeholder+ has no maintainer"
    "given, but no Name <address>|gina@example.org|Dee Deb|dee@example.org|clone|clone|error: give it as \"Name <address>\""
)
for row in "${rows[@]}"; do
    IFS='|' read -r what given fullname email identity folder expected <<<"$row"
    git -C "$work/clone" config --unset-all user.name || true
    git -C "$work/clone" config --unset-all user.email || true
    rm -f "$work/home/.gitconfig"
    case $identity in
        clone) git -C "$work/clone" config user.name "$gus_name"; git -C "$work/clone" config user.email "$gus_email" ;;
        global) printf '[user]\n\tname = %s\n\temail = %s\n' "$gus_name" "$gus_email" >"$work/home/.gitconfig" ;;
    esac
    args=(-DDIR="$work/$folder")
    [ -z "$given" ] || args+=(-DZEMBRAST_MAINTAINER="$given")
    vars=(HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" GIT_CONFIG_NOSYSTEM=1)
    [ -z "$fullname" ] || vars+=(DEBFULLNAME="$fullname")
    [ -z "$email" ] || vars+=(DEBEMAIL="$email")
    status=0
    out=$(env -u DEBFULLNAME -u DEBEMAIL -u GIT_CONFIG_GLOBAL "${vars[@]}" "$cmake" "${args[@]}" -P "$work/choose.cmake" 2>&1) ||
        status=$?
    said=${expected#*+ }
    [ "$said" != "$expected" ] || said=""
    expected=${expected%%+ *}
    if [[ "$expected" == "error: "* ]]; then
        [ "$status" -ne 0 ] || fail "$what: the build went on: $out"
        [[ "$(tr -s ' \n' '  ' <<<"$out")" == *"${expected#error: }"* ]] || fail "$what: the build stopped without saying why: $out"
    else
        [ "$status" -eq 0 ] || fail "$what: the build stopped: $out"
        grep -qxF "$expected" <<<"$out" || fail "$what: expected \"$expected\", got: $out"
    fi
    flat=$(tr -s ' \n' '  ' <<<"$out")  # CMake wraps what it says
    [ -z "$said" ] || [[ "$flat" == *"$said"* ]] || fail "$what: the build did not say \"$said\": $out"
    echo "ok: $what"
done
echo "PASSED"
