#!/usr/bin/env bash
# Makes the README's screenshots again: the window tests that draw the
# commander's panes, the query designer and the query desktop save their
# pictures into the build's screenshots folder, from which they are copied
# into docs/images.  Offscreen, at the tests' own sizes and from the tests'
# own data, so they come out the same wherever the same fonts are installed
# (fonts-dejavu-core).
#   bash docs/screenshots.sh [BUILD]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
ctest --test-dir "$build" -R 'tst_panebrowsing|tst_designerwindow|tst_desktopwindow' \
  --output-on-failure
mkdir -p "$here/images"
for picture in commander-panes designer-window desktop-window; do
  cp "$build/screenshots/$picture.png" "$here/images/$picture.png"
done
ls -l "$here/images"
