#!/usr/bin/env bash
# The desktop files as the build installs them: the entry validates, opens
# with the file list and takes the program's links and project files; the
# type database built from them knows both project extensions.
# Usage: desktop_files.sh <build folder>
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" --component desktop >/dev/null
entry=$prefix/share/applications/mervex.desktop
types=$prefix/share/mime/packages/mervex.xml
[ -f "$entry" ] && [ -f "$types" ] || { echo "FAIL: not installed under $prefix/share"; exit 1; }

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry"
fi
grep -qx 'Exec=mervex %U' "$entry" || { echo "FAIL: Exec"; exit 1; }
mimes=$(sed -n 's/^MimeType=//p' "$entry")
for t in application/x-darivuvazar x-scheme-handler/darivuvazar; do
  [[ ";$mimes" == *";$t;"* ]] || { echo "FAIL: MimeType lacks $t"; exit 1; }
done

if command -v update-mime-database >/dev/null; then
  XDG_DATA_DIRS="$prefix/share" update-mime-database "$prefix/share/mime"
  for glob in '*.darivuvazar' '*.kadrel'; do
    grep -qF "application/x-darivuvazar:$glob" "$prefix/share/mime/globs2" || { echo "FAIL: no type for $glob"; exit 1; }
  done
fi
echo "ok: desktop entry and project type"
