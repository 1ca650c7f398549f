#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed
# programs from there: the build tree is not on PATH, and the programs
# find dorvane-cli-full and the help pages from their own folder.
# Usage: install-tree.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
fail() { echo "install-tree: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || {
  cat "$tmp/install.log" >&2
  fail "cmake --install failed"
}

for f in bin/dorvane bin/dorvane-cli bin/dorvane-cli-full share/dorvane/help/index.html \
         share/doc/dorvane/LICENSE share/doc/dorvane/README.md share/doc/dorvane/docs/guide.md \
         share/doc/dorvane/docs/performance.md share/doc/dorvane/docs/images/commander-panes.png; do
  [ -e "$prefix/$f" ] || fail "$f was not installed"
done

# No installed program looks for libraries in the build tree.
for program in "$prefix"/bin/*; do
  if readelf -d "$program" | grep -E 'R(UN)?PATH' | grep -F "$build"; then
    fail "$program keeps a run path into the build tree"
  fi
done

# A user's environment of its own: nothing of the caller's settings,
# aliases or data is read or written.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/config XDG_DATA_HOME=$tmp/home/data
export XDG_CACHE_HOME=$tmp/home/cache DORVANE_ALIASES=$tmp/home/aliases.conf
mkdir -p "$HOME"
export PATH=$prefix/bin:/usr/local/bin:/usr/bin:/bin
[ "$(command -v dorvane-cli)" = "$prefix/bin/dorvane-cli" ] || fail "PATH finds another dorvane-cli"

check_output() { # expected actual what
  [ "$1" = "$2" ] || fail "$3: expected \"$1\", got \"$2\""
}
check_output "dorvane-cli $version" "$(dorvane-cli --version)" "dorvane-cli --version"
check_output "dorvane $version" "$(dorvane --version)" "dorvane --version"

# demo is a command of dorvane-cli-full, which dorvane-cli starts beside
# itself; tables is dorvane-cli's own.
dorvane-cli demo "$tmp/demo" >"$tmp/demo.log"
tables=$(dorvane-cli tables "$tmp/demo")
for table in CUSTOMER.DBF ORDERS.DBF; do
  grep -qx "$table" <<<"$tables" || fail "tables of the demo lack $table: $tables"
done

# The desktop program's help names the help index it opens (F1): the
# installed page, whose links lead to installed pages.
help=$(QT_QPA_PLATFORM=offscreen dorvane --help)
index=$prefix/share/dorvane/help/index.html
grep -qxF "Help pages: $index" <<<"$help" || fail "dorvane --help names another help index: $help"
links=$(grep -o 'href="[^"#:]*' "$index" | sed 's/href="//' | sort -u)
[ -n "$links" ] || fail "the help index links to no page"
for page in $links; do
  [ -f "$prefix/share/dorvane/help/$page" ] || fail "the help index links to $page, not installed"
done
# The menu entry, its MIME types and the software-centre description as
# the desktop's own tools read them; the entry starts the installed program
# and the description's newest release is this version.
share=$prefix/share
for f in applications/dorvane.desktop metainfo/org.harnwick.Dorvane.metainfo.xml \
         mime/packages/dorvane.xml icons/hicolor/scalable/apps/dorvane.svg \
         bash-completion/completions/dorvane-cli; do
  [ -e "$share/$f" ] || fail "$f was not installed"
done
validate=$(desktop-file-validate "$share/applications/dorvane.desktop" 2>&1) ||
  fail "desktop-file-validate: $validate"
if grep -E 'error|warning' <<<"$validate"; then fail "the desktop file has problems"; fi
appstreamcli validate --no-net "$share/metainfo/org.harnwick.Dorvane.metainfo.xml" >"$tmp/as.log" 2>&1 || {
  cat "$tmp/as.log" >&2
  fail "appstreamcli refuses the metainfo"
}
exec_line=$(sed -n 's/^Exec=//p' "$share/applications/dorvane.desktop")
[ -x "$prefix/bin/${exec_line%% *}" ] || fail "the menu entry starts ${exec_line%% *}, not installed"
release=$(grep -o '<release version="[^"]*"' "$share/metainfo/org.harnwick.Dorvane.metainfo.xml" |
          head -1 | cut -d'"' -f2)
check_output "$version" "$release" "the metainfo's newest release"
for size in 16 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/dorvane.png
  [ -f "$png" ] || fail "the ${size}x${size} icon was not installed"
  # The width and height of a PNG are the big-endian words at 16 and 20.
  check_output "$size $size" "$(od -An -tu1 -j16 -N8 "$png" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')" "$png's size"
done

# The manual pages render without a warning, and dorvane-cli's has a
# section for every command its --help lists.
for page in dorvane dorvane-cli; do
  file=$share/man/man1/$page.1
  [ -f "$file" ] || fail "man page $page(1) was not installed"
  MANWIDTH=80 man --warnings -E UTF-8 -l "$file" >"$tmp/$page.txt" 2>"$tmp/$page.err" ||
    fail "man -l $file failed: $(cat "$tmp/$page.err")"
  [ ! -s "$tmp/$page.err" ] || fail "man -l $file warns: $(cat "$tmp/$page.err")"
done
commands=$(dorvane-cli --help | sed -n 's/^  \([a-z]\+\) .*/\1/p')
[ "$(wc -l <<<"$commands")" -gt 10 ] || fail "dorvane-cli --help lists few commands: $commands"
for command in $commands; do
  grep -qx ".SS $command" "$share/man/man1/dorvane-cli.1" || fail "dorvane-cli(1) lacks $command"
done

echo "install-tree: installed and ran from $prefix"
