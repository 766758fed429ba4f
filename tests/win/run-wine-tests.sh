#!/usr/bin/env bash
# Runs the Windows test host under Wine: builds the demo database with the native r08 command,
# copies R08Camaras.dll and r08_test_host.exe into a fresh work folder and runs the host there;
# then, when the build has it, odbc_backend_test.exe (the ODBC backend's tests, through Wine's
# odbc32 to unixODBC and the SQLite ODBC driver), its results in the host's format.
# Usage: tests/win/run-wine-tests.sh <windows build dir> <native build dir>
# Exits with 0 when every case passed.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 <windows build dir> <native build dir>" >&2
  exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
windows_build=$(cd "$1" && pwd)
native_build=$(cd "$2" && pwd)

dll="$windows_build/module/R08Camaras.dll"
host="$windows_build/tests/win/r08_test_host.exe"
r08="$native_build/tools/r08/r08"
for needed in "$dll" "$host" "$r08"; do
  if [ ! -f "$needed" ]; then
    echo "$0: missing $needed (build both trees first)" >&2
    exit 2
  fi
done

# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"

work=
cleanup() {
  r08_wine_stop
  if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

r08_wine_prepare
r08_display_start

work=$(mktemp -d "${TMPDIR:-/tmp}/r08-wine-tests.XXXXXX")
"$r08" demo-db "$work/demo.db" >/dev/null
cp "$dll" "$host" "$work/"

echo "Running r08_test_host.exe under Wine ($(wine --version)) on $DISPLAY in $work"
status=0
(cd "$work" && wine ./r08_test_host.exe "$(r08_windows_path "$work")" "$(r08_windows_path "$work/demo.db.ini")") ||
  status=$?
echo "r08_test_host.exe exited with $status"

odbc_tests="$windows_build/tests/win/odbc_backend_test.exe"
if [ -f "$odbc_tests" ]; then
  cp "$odbc_tests" "$work/"
  odbc_status=0
  (cd "$work" && wine ./odbc_backend_test.exe) >"$work/odbc.log" 2>&1 || odbc_status=$?
  awk -f "$here/gtest-summary.awk" "$work/odbc.log"
  echo "odbc_backend_test.exe exited with $odbc_status"
  [ "$odbc_status" = 0 ] || status=$odbc_status
fi
exit "$status"
