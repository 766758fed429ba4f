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
source bench/wine-display.sh r08_lookup_test.exe "$@"
set -- "${args[@]}"
cd "$work"
LC_ALL=pt_BR.UTF-8 "$wine" ./r08_lookup_test.exe --bench "$@"
