#!/usr/bin/env bash
# Endurance of the report entry inside one host process under Wine on a virtual X display: N
# cycles (200 by default) of Ex_F_RMapeamentoCamaraResfriamentoV6 (not modal) -> Visualiza, the
# preview of a demo day laid out to its last page -> Esc -> Sair, which closes and frees the
# window; prints the process's private bytes, handle count, GDI objects, USER objects and windows
# at the start, after the first cycle, every 50 cycles and at the end. Prints figures, never
# fails on them. Needs the x86-64 build (cmake --preset windows64), the native r08 command and
# the forms prefix that tests/win/run-windows-tests.sh prepares in $R08_CACHE; with --i686, the
# real i686 DLL (the windows preset) under 32-bit Wine, where the kernel runs 32-bit programs.
# Usage: bench/report-window-wine.sh [--i686] [CYCLES]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/native/tools/r08/r08 ] || { echo "no build/native/tools/r08/r08: build the native preset first" >&2; exit 2; }
source bench/wine-display.sh r08_report_window_test.exe "$@"
set -- "${args[@]}"
cycles=${1:-200}
cp "$build/module/R08Camaras.dll" "$work/"
# Today's day: the window opens on the first line and today's date.
build/native/tools/r08/r08 demo-db "$work/demo.db" >/dev/null
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
cd "$work"
R08_NO_SCREENSHOTS=1 LC_ALL=pt_BR.UTF-8 "$wine" ./r08_report_window_test.exe "$(windows_path "$work")" \
  "$(windows_path "$work/demo.db.ini")" --cycles "$cycles"
