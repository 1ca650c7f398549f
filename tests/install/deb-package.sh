#!/usr/bin/env bash
# The Debian package as `make package` builds it, made into a temporary
# folder: named by the version, holding the installation under /usr, and
# depending on the shared libraries the programs link (dpkg-shlibdeps)
# and the Qt plugins they load.
# Usage: deb-package.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "deb-package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1 || {
  cat "$tmp/cpack.log" >&2
  fail "cpack failed"
}
deb=$(find "$tmp" -maxdepth 1 -name "dorvane_${version}_*.deb")
[ -n "$deb" ] || fail "no dorvane_${version}_ARCH.deb: $(ls "$tmp")"
[ "$(dpkg-deb -f "$deb" Package)" = dorvane ] || fail "the package is not named dorvane"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libsqlite3-0 \
               libqt6sql6-sqlite; do
  [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] ||
    fail "Depends lacks $library: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/dorvane ./usr/bin/dorvane-cli ./usr/bin/dorvane-cli-full \
            ./usr/share/dorvane/help/index.html ./usr/share/applications/dorvane.desktop \
            ./usr/share/man/man1/dorvane-cli.1 ./usr/share/bash-completion/completions/dorvane-cli; do
  grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done
echo "deb-package: $(basename "$deb") depends on $depends"
