#!/usr/bin/env bash
# Checks the include graph of src/ against the layers of the program:
#
#   sqltext          includes only sqltext/ and common/
#   engine (core)    src/engine/*, src/engine/memory/: no driver
#   each driver      engine/drivers/sql, the table files (engine/drivers/standard
#                    without sqlover/) and SQL over folders (sqlover/, which
#                    sits on the table files): no other driver's folder
#   everything else  no driver header but engine/drivers/builtindrivers.h;
#                    only the command-line tool and the demo builders may
#                    look further down
#   controls         no query document header: the data controls sit below
#                    the query module, whose windows use them
#   below the windows  no widget header in the libraries under the window
#                    libraries, but the report engine's charts (Qt Charts
#                    draws through widgets); the report designer's core is
#                    one of them, its scene items and windows are not
#
# Prints every include that breaks a rule and fails when there is one.
set -euo pipefail
src=${1:-src}
status=0

# report MESSAGE PATTERN FILES...: every include of FILES that matches PATTERN
report() {
  local message=$1 pattern=$2
  shift 2
  [ "$#" -gt 0 ] || return 0
  local hits
  hits=$(grep -HnE "^#include \"($pattern)" "$@" || true)
  if [ -n "$hits" ]; then
    echo "$message:" >&2
    echo "$hits" >&2
    status=1
  fi
}

files() { find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort; }

mapfile -t sqltext < <(files "$src/sqltext")
for f in "${sqltext[@]}"; do
  bad=$(grep -nE '^#include "' "$f" | grep -vE '#include "(sqltext|common)/' || true)
  if [ -n "$bad" ]; then echo "SQL text reaches above itself: $f" >&2; echo "$bad" >&2; status=1; fi
done

mapfile -t core < <(find "$src/engine" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \); files "$src/engine/memory")
report "The engine core includes a driver" "engine/drivers/" "${core[@]}"

mapfile -t sql < <(files "$src/engine/drivers/sql")
report "The SQL driver includes another driver" "engine/drivers/standard/" "${sql[@]}"

mapfile -t tablefiles < <(files "$src/engine/drivers/standard" | grep -v '/sqlover/')
report "The table file layers include a driver above them" \
  "engine/drivers/sql/|engine/drivers/standard/sqlover/|engine/drivers/builtindrivers" "${tablefiles[@]}"

mapfile -t sqlover < <(files "$src/engine/drivers/standard/sqlover")
report "SQL over folders includes another driver" "engine/drivers/sql/" "${sqlover[@]}"

mapfile -t above < <(files "$src" | grep -vE "^$src/(engine|app/cli|demo)/")
report "Code above the engine includes a driver header" \
  "engine/drivers/(sql|standard|memory)/" "${above[@]}"

mapfile -t controls < <(files "$src/controls")
report "The data controls include the query documents" "querydoc/" "${controls[@]}"

mapfile -t windowless < <(files "$src/common" "$src/sqltext" "$src/engine" "$src/expr" \
  "$src/dbaccess" "$src/querydoc" "$src/queryreport" "$src/transfer" "$src/reportengine" "$src/cube" \
  "$src/report" "$src/reportdesigner" "$src/demo" |
  grep -vE '/ui/|^'"$src"'/report/windows/|^'"$src"'/reportdesigner/items/|^'"$src"'/reportengine/reportchart\.')
for f in "${windowless[@]}"; do
  bad=$(grep -nE '^#include <(QtWidgets/|QWidget|QDialog|QScrollArea|QScrollBar|QPrintDialog|QPageSetupDialog|QApplication|QMessageBox|QLabel|QPushButton|QToolButton|QLineEdit|QComboBox|QSpinBox|QMainWindow|QGraphics|QStyle)' "$f" || true)
  if [ -n "$bad" ]; then echo "A library below the windows includes a widget: $f" >&2; echo "$bad" >&2; status=1; fi
done

if [ "$status" -eq 0 ]; then
  echo "layers: every include keeps to its layer"
fi
exit "$status"
