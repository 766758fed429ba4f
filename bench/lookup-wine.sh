#!/usr/bin/env bash
# The multi-selection search dialog's benchmark on real windows under Wine on a virtual X display:
# for each number of rows, the time from Open to the window shown and to its first painting (the
# statement, the rows loaded, the widths, the first search), and from Enter in the search box to
# the found rows painted (median of three; a 3-column statement with automatic widths and a
# 5-column one with best-fit widths). Prints figures, never fails on them. Needs the build of the
# architecture asked for and the forms prefix that tests/win/run-windows-tests.sh prepares in
# $R08_CACHE.
# Usage: bench/lookup-wine.sh [--i686] [ROWS...]   (default x86-64; 1000 10000 50000)
set -euo pipefail
cd "$(dirname "$0")/.."
cache="${R08_CACHE:-$HOME/.cache/r08}"
if [ "${1:-}" = "--i686" ]; then
  shift
  build=build/windows wine=/usr/lib/wine/wine wineserver=/usr/lib/wine/wineserver32 prefix="$cache/wine32-forms-prefix"
else
  build=build/windows64 wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver64 prefix="$cache/wine64-forms-prefix"
fi
exe="$build/tests/win/r08_lookup_test.exe"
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
DISPLAY="$display" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX="$prefix" LC_ALL=pt_BR.UTF-8 \
  WINESERVER="$wineserver" "$wine" ./r08_lookup_test.exe --bench "$@"
rm -rf "$work"
