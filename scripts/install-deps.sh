#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Idempotent and non-interactive: packages already present are skipped, and
# nothing is asked for when everything is there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-charts-dev qt6-svg-dev
  qt6-image-formats-plugins libqscintilla2-qt6-dev
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-ibase libqt6sql6-odbc libqt6sql6-mysql
  libgl-dev libxkbcommon-dev libsqlite3-dev libpq-dev sqlite3 postgresql-client
  xvfb xauth poppler-utils fonts-dejavu-core fonts-liberation2
  postgresql mariadb-server firebird3.0-server-core firebird3.0-utils
  unixodbc odbc-postgresql libsqliteodbc
  python3-dbfread lua5.4 libsodium-dev
  librsvg2-bin desktop-file-utils appstream man-db
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
