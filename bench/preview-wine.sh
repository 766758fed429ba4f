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
source bench/wine-display.sh r08_preview_test.exe "$@"
set -- "${args[@]}"
cd "$work"
"$wine" ./r08_preview_test.exe --bench "$@"
