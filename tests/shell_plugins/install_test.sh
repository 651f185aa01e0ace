#!/usr/bin/env bash
# `cmake --install` of the program: its folder with the executable, the link
# in bin, and a valid desktop entry that makes the program the handler of
# tessaline: links.
#   install_test.sh <build folder> "<sidecars the build installs>"
# The sidecar list comes from the build's configuration, so a program
# installed on the machine after configuring changes neither side.
set -euo pipefail
build=$1
sidecars=${2-}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=$root/prefix

cmake --install "$build" --prefix "$prefix" --component tessaline >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }

program=$(find "$prefix" -path '*/tessaline/tessaline' -type f)
[ -n "$program" ] || fail "the program folder holds no tessaline"
[ -x "$program" ] || fail "$program is not executable"
[ -L "$prefix/bin/tessaline" ] || fail "bin/tessaline is not a link"
[ "$(readlink -f "$prefix/bin/tessaline")" = "$(readlink -f "$program")" ] || fail "bin/tessaline does not lead to the program"
ls "$(dirname "$program")"/web-extensions/*.so >/dev/null 2>&1 || fail "the web process extension is not beside the program"
for sidecar in $sidecars; do
  [ -x "$(dirname "$program")/$sidecar" ] || fail "$sidecar is not installed beside the program"
done

desktop=$prefix/share/applications/tessaline.desktop
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
grep -qx 'MimeType=x-scheme-handler/tessaline;' "$desktop" || fail "the desktop entry does not claim tessaline: links"
grep -qx "Exec=$prefix/bin/tessaline %u" "$desktop" || fail "the desktop entry does not run the installed program"
grep -q '^x-scheme-handler/tessaline=tessaline.desktop;' "$prefix/share/applications/mimeinfo.cache" ||
  fail "the handler cache does not name the program for tessaline: links"

# A desktop looking only at this prefix picks the program for the scheme.
handler=$(HOME=$root/home XDG_CONFIG_HOME=$root/home/.config XDG_DATA_HOME=$root/home/.local/share \
  XDG_DATA_DIRS=$prefix/share gio mime x-scheme-handler/tessaline 2>/dev/null || true)
handler=${handler%%$'\n'*}
case "$handler" in
  *tessaline.desktop*) ;;
  *) fail "gio does not find the handler: $handler" ;;
esac
echo "installed program, link, desktop entry and scheme handler: ok"
