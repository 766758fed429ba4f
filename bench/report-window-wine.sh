#!/usr/bin/env bash
# Endurance of the report entry inside one host process under Wine on a virtual X display: N
# cycles (200 by default) of Ex_F_RMapeamentoCamaraResfriamentoV6 (not modal) -> Visualiza, the
# preview of a demo day laid out to its last page -> Esc -> Sair, which frees the window; prints the
# process's private bytes, handle count, GDI and USER objects at the start, after the first cycle,
# every 50 cycles and at the end. Prints figures, never fails on them. Needs the x86-64 build
# (cmake --preset windows64) and the forms prefix that tests/win/run-windows-tests.sh prepares in
# $R08_CACHE; with --i686, the real i686 DLL (the windows preset) under 32-bit Wine, where the
# kernel runs 32-bit programs.
# Usage: bench/report-window-wine.sh [--i686] [CYCLES]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cache="${R08_CACHE:-$HOME/.cache/r08}"
prefix="$cache/wine64-forms-prefix"
build="build/windows64"
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
if [ "${1:-}" = "--i686" ]; then
  shift
  prefix="$cache/wine32-forms-prefix"
  build="build/windows"
  wine=/usr/lib/wine/wine
  wineserver=/usr/lib/wine/wineserver32
fi
cycles=${1:-200}
exe="$build/tests/win/r08_report_window_test.exe"
[ -f "$exe" ] || { echo "no $exe: build its preset first" >&2; exit 2; }
[ -f "$prefix/.r08-forms-ready" ] || { echo "no Wine prefix in $prefix: run the Windows tests once" >&2; exit 2; }
[ -x build/native/tools/r08/r08 ] || { echo "no build/native/tools/r08/r08: build the native preset first" >&2; exit 2; }
display=
for n in $(seq 161 200); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
trap 'WINEPREFIX="$prefix" "$wineserver" -k >/dev/null 2>&1; kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.2; done
cp "$exe" "$build/module/R08Camaras.dll" "$work/"
# Today's day: the window opens on the first line and today's date.
build/native/tools/r08/r08 demo-db "$work/demo.db" >/dev/null
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
cd "$work"
R08_NO_SCREENSHOTS=1 DISPLAY="$display" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=pt_BR.UTF-8 \
  WINEPREFIX="$prefix" WINESERVER="$wineserver" "$wine" ./r08_report_window_test.exe "$(windows_path "$work")" \
  "$(windows_path "$work/demo.db.ini")" --cycles "$cycles"
cd "$root"
