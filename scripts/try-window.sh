#!/usr/bin/env bash
# Opens the report window of the module under Wine over a demo database of today, as a host at
# the plant opens it (the x86-64 build of the module under 64-bit Wine, which runs on every
# x86-64 machine). On the user's display (DISPLAY set) the window stays until it is closed.
# Without a display, or with --headless, it runs on a display of its own and leaves two
# screenshots: out/try-window.png (the window) and out/try-window-preview.png (the preview's
# first page, opened with Ctrl+I).
# Usage: scripts/try-window.sh [--headless]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

headless=0
case "${1:-}" in
  "") [ -n "${DISPLAY:-}" ] || headless=1 ;;
  --headless) headless=1 ;;
  *)
    echo "usage: $0 [--headless]" >&2
    exit 2
    ;;
esac

eval "$(scripts/bootstrap.sh window)"
JOBS="${R08_JOBS:-2}"
mkdir -p out
: >out/try-window.log
step() {  # $1: what is done, then the command; one line, the output in out/try-window.log
  local what="$1" start=$SECONDS
  shift
  printf 'try-window: %s ... ' "$what"
  if "$@" >>out/try-window.log 2>&1; then
    echo "done ($((SECONDS - start)) s)"
  else
    echo "failed; the last lines of out/try-window.log:"
    tail -n 25 out/try-window.log | sed 's/^/  /'
    exit 1
  fi
}

step "building the r08 command (build/native)" \
  sh -c "cmake --preset native && cmake --build --preset native -j$JOBS --target r08"
step "building the x86-64 module and its host (build/windows64)" \
  sh -c "cmake --preset windows64 && cmake --build --preset windows64 -j$JOBS --target R08Camaras r08_try_window"

# The host, the module and a demo database of today in a folder of their own.
work="$root/out/try-window"
rm -rf "$work"
mkdir -p "$work"
cp build/windows64/module/R08Camaras.dll build/windows64/tests/win/r08_try_window.exe "$work/"
step "making the demo database out/try-window/demo.db" build/native/tools/r08/r08 demo-db "$work/demo.db"

# 64-bit Wine in a prefix of this script's own, made once: Wine's fonts (Debian's Wine does not
# load them from its data folder) and Arial answering with Liberation Sans's metrics.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
export WINEPREFIX="$R08_CACHE/wine64-try-prefix" WINESERVER="$wineserver" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml="
if locale -a 2>/dev/null | grep -qix 'pt_BR\.utf-\?8'; then
  export LC_ALL=pt_BR.UTF-8  # Wine's dates dd/mm/yyyy and the Brazilian message texts
fi
make_prefix() {
  local wine_quiet=(env -u DISPLAY "$wine")  # no dialogs on the user's display while it is made
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  env -u DISPLAY WINEARCH=win64 "$wine" wineboot -i &&
    "${wine_quiet[@]}" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d "Liberation Sans" /f &&
    "${wine_quiet[@]}" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Times New Roman" /d "Liberation Serif" /f &&
    "${wine_quiet[@]}" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Courier New" /d "Liberation Mono" /f &&
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts" &&
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" &&
    "$wineserver" -w &&
    touch "$WINEPREFIX/.r08-ready"
}
[ -f "$WINEPREFIX/.r08-ready" ] || step "making the Wine prefix $WINEPREFIX (once)" make_prefix

windows_path() { printf 'Z:%s' "${1//\//\\}"; }
host=("$wine" ./r08_try_window.exe "$(windows_path "$work")" "$(windows_path "$work/demo.db.ini")")

if [ "$headless" = 0 ]; then
  # The user's window manager frames the windows: no virtual desktop.
  env -u DISPLAY "$wine" reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f >/dev/null 2>&1 || true
  "$wineserver" -w
  echo "try-window: the report window opens on $DISPLAY; close it (Sair or Ctrl+F4) to end"
  status=0
  (cd "$work" && "${host[@]}") 2>>out/try-window.log || status=$?
  "$wineserver" -k >/dev/null 2>&1 || true
  [ "$status" = 0 ] || { echo "try-window: the host ended with exit code $status (see out/try-window.log)"; exit 1; }
  exit 0
fi

# Headless: Xvfb with a virtual desktop (window frames without a window manager). The host asks
# for each screenshot with NAME.want ("x y w h" on the screen); the loop below takes it.
source scripts/wine-env.sh
R08_XVFB_PID=
watcher=
stop() {
  [ -z "$watcher" ] || { touch "$work/.end"; wait "$watcher" 2>/dev/null || true; }
  "$wineserver" -k >/dev/null 2>&1 || true
  r08_wine_stop
}
trap stop EXIT
env -u DISPLAY "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
env -u DISPLAY "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
"$wineserver" -w
r08_display_start
(
  while [ ! -f "$work/.end" ]; do
    for want in "$work"/*.want; do
      [ -f "$want" ] || continue
      read -r x y w h <"$want"
      import -display "$DISPLAY" -window root -crop "${w}x${h}+${x}+${y}" +repage "${want%.want}.png" 2>/dev/null
      rm -f "$want"
    done
    sleep 0.1
  done
) &
watcher=$!
step "opening the report window and its preview on a display of its own ($DISPLAY)" \
  sh -c 'cd "$1" && shift && timeout 600 "$@"' sh "$work" "${host[@]}" --headless
for shot in try-window try-window-preview; do
  if [ -f "$work/$shot.png" ]; then
    cp "$work/$shot.png" "out/$shot.png"
  elif [ -f "$work/$shot.bmp" ]; then
    convert "$work/$shot.bmp" "out/$shot.png"
  else
    echo "try-window: no screenshot $shot (see out/try-window.log)"
    exit 1
  fi
  echo "try-window: out/$shot.png"
done
