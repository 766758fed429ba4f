#!/usr/bin/env bash
# Load and unload benchmark of the Windows module: the test host runs N cycles of LoadLibrary,
# DBSyncXE (a wrong password, then the demo settings), LibExit and FreeLibrary and prints the
# process's handles, heap (HeapWalk over every heap), committed private memory and TLS slots
# before the first cycle, after it and after the last. It prints figures; it fails only when a
# call does.
# Usage: bench/unload-cycles.sh <windows build dir> <native build dir> [N, default 1000]
#   build/windows64 runs under 64-bit Wine; build/windows (i686) under 32-bit Wine (on qemu-user
#   where the kernel runs no 32-bit programs: slow, use a small N there).
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 <windows build dir> <native build dir> [cycles]" >&2
  exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
cycles=${3:-1000}
dll="$build/module/R08Camaras.dll"
host="$build/tests/win/r08_test_host.exe"
for needed in "$dll" "$host" "$native/tools/r08/r08"; do
  [ -f "$needed" ] || { echo "$0: missing $needed (build both trees first)" >&2; exit 2; }
done

# shellcheck source=../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
work=
cleanup() {
  r08_wine_stop
  if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

# The optional header's magic: 0x20b for PE32+ (x86-64), 0x10b for PE32 (i686).
pe_offset=$(od -An -t u4 -j 60 -N 4 "$dll" | tr -d ' ')
pe_magic=$(od -An -t x2 -j $((pe_offset + 24)) -N 2 "$dll" | tr -d ' ')
if [ "$pe_magic" = 020b ]; then
  # The x86-64 test build: 64-bit Wine with the prefix the Windows tests keep.
  cache="${R08_CACHE:-$HOME/.cache/r08}"
  export WINEPREFIX="$cache/wine64-prefix" WINESERVER=/usr/lib/wine/wineserver64 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  wine=/usr/lib/wine/wine64
  if [ ! -f "$WINEPREFIX/.r08-ready" ]; then
    rm -rf "$WINEPREFIX"
    mkdir -p "$cache"
    WINEARCH=win64 "$wine" wineboot -i >/dev/null 2>&1
    "$WINESERVER" -w
    touch "$WINEPREFIX/.r08-ready"
  fi
else
  r08_wine_prepare
  wine=wine
fi
r08_display_start

work=$(mktemp -d "${TMPDIR:-/tmp}/r08-unload-cycles.XXXXXX")
"$native/tools/r08/r08" demo-db "$work/demo.db" >/dev/null
cp "$dll" "$host" "$work/"
echo "R08Camaras.dll ($([ "$pe_magic" = 020b ] && echo x86-64 || echo i686)): $cycles cycles under $("$wine" --version)"
(cd "$work" && "$wine" ./r08_test_host.exe --cycles "$cycles" "$(r08_windows_path "$work")" \
  "$(r08_windows_path "$work/demo.db.ini")")
