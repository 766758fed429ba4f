# Sourced by the benchmarks that run a Windows test program under Wine on a virtual X display.
# Reads --i686 from the front of the arguments (then shifts it away) and sets: build (the build
# folder), wine, wineserver and prefix (the forms prefix that tests/win/run-windows-tests.sh
# prepares in $R08_CACHE), copies the built PROGRAM into a fresh folder $work, starts Xvfb on a
# free display and exports the Wine environment; Xvfb, the Wine server and $work go when the
# script ends.
# The arguments left after --i686 are in the array args.
# Usage: source bench/wine-display.sh PROGRAM.exe "$@"; set -- "${args[@]}"
wine_bench_program=$1
shift
cache="${R08_CACHE:-$HOME/.cache/r08}"
if [ "${1:-}" = "--i686" ]; then
  shift
  build=build/windows wine=/usr/lib/wine/wine wineserver=/usr/lib/wine/wineserver32 prefix="$cache/wine32-forms-prefix"
else
  build=build/windows64 wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver64 prefix="$cache/wine64-forms-prefix"
fi
args=("$@")
[ -f "$build/tests/win/$wine_bench_program" ] || { echo "no $build/tests/win/$wine_bench_program: build its preset first" >&2; exit 2; }
[ -f "$prefix/.r08-forms-ready" ] || { echo "no Wine prefix in $prefix: run the Windows tests once" >&2; exit 2; }
display=
for n in $(seq 161 200); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number between 161 and 200" >&2; exit 2; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
trap 'WINEPREFIX="$prefix" "$wineserver" -k >/dev/null 2>&1; kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.2; done
cp "$build/tests/win/$wine_bench_program" "$work/"
export DISPLAY="$display" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX="$prefix" WINESERVER="$wineserver"
