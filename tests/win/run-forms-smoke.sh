#!/usr/bin/env bash
# The forms smoke of the i686 build: r08_forms_test.exe --smoke (one single-threaded case: a
# window built from its description, real input, two screenshots) under 32-bit Wine, on
# qemu-user where the kernel runs no 32-bit programs (scripts/wine-env.sh sets that up).
# Usage: tests/win/run-forms-smoke.sh <i686 build dir> <screenshot dir>
# Exits with the test's exit code (0: the case passed).
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 <i686 build dir> <screenshot dir>" >&2
  exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
exe="$(cd "$1" && pwd)/tests/win/r08_forms_test.exe"
shots=$2
[ -f "$exe" ] || { echo "$0: missing $exe" >&2; exit 2; }

# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"

work=
watcher=
cleanup() {
  [ -n "$work" ] && touch "$work/forms/.end"
  [ -n "$watcher" ] && wait "$watcher" 2>/dev/null
  r08_wine_stop
  [ -n "$work" ] && rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

r08_wine_prepare || exit 1
r08_display_start || exit 1
work=$(mktemp -d "${TMPDIR:-/tmp}/r08-forms-smoke.XXXXXX")
mkdir -p "$work/forms" "$shots"
cp "$exe" "$work/"
(
  while [ ! -f "$work/forms/.end" ]; do
    for want in "$work"/forms/*.want; do
      [ -f "$want" ] || continue
      read -r x y w h <"$want"
      import -display "$DISPLAY" -window root -crop "${w}x${h}+${x}+${y}" +repage "${want%.want}.png" 2>/dev/null
      rm -f "$want"
    done
    sleep 0.1
  done
) &
watcher=$!
status=0
(cd "$work" && timeout 600 wine ./r08_forms_test.exe --smoke "$(r08_windows_path "$work/forms")") || status=$?
cp "$work"/forms/*.png "$shots/" 2>/dev/null
for bmp in "$work"/forms/*.bmp; do
  [ -f "$bmp" ] && convert "$bmp" "$shots/$(basename "${bmp%.bmp}").png"
done
echo "r08_forms_test.exe --smoke exited with $status"
exit "$status"
