#!/usr/bin/env bash
# The preview window's benchmark under 64-bit Wine on a virtual X display: for each number of
# animals, the time from Execute (the report window's data sets open) to the first page drawn on
# screen with GDI, and to the last page laid out (each process gives the median of three). Prints
# figures, never fails on them. Needs the x86-64 build (cmake --preset windows64) and the forms
# prefix that tests/win/run-windows-tests.sh prepares in $R08_CACHE; with --i686, the i686 build
# (the windows preset) under 32-bit Wine, where the kernel runs 32-bit programs.
# With --against OTHER_BUILD (another tree's build folder of the same preset, such as an older
# main's build/windows64), this build's program and that one's run side by side in one Wine
# session, alternating (this, other, this, other, ...), each a whole process, --pairs times
# (default 7); the table gives the median of each side and the median of the pairs' ratios
# this ÷ other.
# Usage: bench/preview-wine.sh [--i686] [--against OTHER_BUILD] [--pairs N] [ANIMALS...]
#        (default 1000 3000 10000)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/wine-display.sh r08_preview_test.exe "$@"
set -- "${args[@]}"
against= pairs=7
while [ $# -gt 0 ]; do
  case "$1" in
    --against) against=$(cd "$2" && pwd); shift 2 ;;
    --pairs) pairs=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ -z "$against" ]; then
  cd "$work"
  "$wine" ./r08_preview_test.exe --bench "$@"
  exit 0
fi
[ -f "$against/tests/win/r08_preview_test.exe" ] || { echo "no $against/tests/win/r08_preview_test.exe" >&2; exit 2; }
mkdir "$work/other"
cp "$against/tests/win/r08_preview_test.exe" "$work/other/"
[ $# -gt 0 ] || set -- 1000 3000 10000
cd "$work"
# One figure line of a run: "animals pages first last".
run() { (cd "$1" && "$wine" ./r08_preview_test.exe --bench "$2") | awk -v n="$2" '$1 == n { print $1, $2, $3, $4 }'; }
echo "$pairs pairs a size, alternating; medians in ms; ratio: median of the pairs' this ÷ other ($against)"
printf '%-8s %-6s %-10s %-10s %-7s %-10s %-10s %-7s\n' animals pages "first" "first" "" "last" "last" ""
printf '%-8s %-6s %-10s %-10s %-7s %-10s %-10s %-7s\n' "" "" this other ratio this other ratio
for animals in "$@"; do
  : >"$work/this.txt"
  : >"$work/other.txt"
  for _ in $(seq "$pairs"); do
    run . "$animals" >>"$work/this.txt"
    run other "$animals" >>"$work/other.txt"
  done
  python3 - "$work/this.txt" "$work/other.txt" <<'EOF'
import statistics, sys
def read(path):
    rows = [line.split() for line in open(path) if line.strip()]
    return rows[0][0], rows[0][1], [float(r[2]) for r in rows], [float(r[3]) for r in rows]
n, pages, first_new, last_new = read(sys.argv[1])
_, _, first_old, last_old = read(sys.argv[2])
med = statistics.median
# The ratio is the median of the pairs' ratios (each pair ran one after the other).
fr = med([a / b for a, b in zip(first_new, first_old)])
lr = med([a / b for a, b in zip(last_new, last_old)])
print(f"{n:<8} {pages:<6} {med(first_new):<10.1f} {med(first_old):<10.1f} {fr:<7.2f} "
      f"{med(last_new):<10.1f} {med(last_old):<10.1f} {lr:<7.2f}", flush=True)
EOF
done
