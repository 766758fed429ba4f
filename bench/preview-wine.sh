#!/usr/bin/env bash
# The preview window's benchmark under 64-bit Wine on a virtual X display: for each number of
# animals, the time from Execute (the report window's data sets open) to the first page drawn on
# screen with GDI, and to the last page laid out (median of three). Prints figures, never fails
# on them. Needs the x86-64 build (cmake --preset windows64) and the forms prefix that
# tests/win/run-windows-tests.sh prepares in $R08_CACHE; with --i686, the i686 build (the
# windows preset) under 32-bit Wine, where the kernel runs 32-bit programs.
# Usage: bench/preview-wine.sh [--i686] [ANIMALS...]   (default 1000 3000 10000)
set -euo pipefail
cd "$(dirname "$0")/.."
cache="${R08_CACHE:-$HOME/.cache/r08}"
prefix="$cache/wine64-forms-prefix"
exe="build/windows64/tests/win/r08_preview_test.exe"
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
if [ "${1:-}" = "--i686" ]; then
  shift
  prefix="$cache/wine32-forms-prefix"
  exe="build/windows/tests/win/r08_preview_test.exe"
  wine=/usr/lib/wine/wine
  wineserver=/usr/lib/wine/wineserver32
fi
[ -f "$exe" ] || { echo "no $exe: build its preset first" >&2; exit 2; }
[ -f "$prefix/.r08-forms-ready" ] || { echo "no Wine prefix in $prefix: run the Windows tests once" >&2; exit 2; }
display=
for n in $(seq 161 200); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'WINEPREFIX="$prefix" "$wineserver" -k >/dev/null 2>&1; kill $xvfb 2>/dev/null' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.2; done
work=$(mktemp -d)
cp "$exe" "$work/"
cd "$work"
DISPLAY="$display" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX="$prefix" \
  WINESERVER="$wineserver" "$wine" ./r08_preview_test.exe --bench "$@"
rm -rf "$work"
