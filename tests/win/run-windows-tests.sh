#!/usr/bin/env bash
# The Windows tests: the i686 DLL's calling conventions read from its machine code; the test
# host against an x86-64 build of the same sources under 64-bit Wine, with GDI's page compared
# to cairo's, and the ODBC backend's tests as Windows code through Wine's ODBC; and the i686 host
# (and the i686 ODBC backend tests) against the real i686 DLL under 32-bit Wine — directly where
# the kernel runs 32-bit programs, on qemu-user where it has no IA-32 emulation.
# Usage: tests/win/run-windows-tests.sh <i686 build dir> <x86-64 build dir> <native build dir>
# Ends with "N passed, N failed"; exit code 0 only when everything passed.
set -uo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 <i686 build dir> <x86-64 build dir> <native build dir>" >&2
  exit 2
fi
build32=$(cd "$1" && pwd)
build64=$(cd "$2" && pwd)
native=$(cd "$3" && pwd)
r08="$native/tools/r08/r08"
cache="${R08_CACHE:-$HOME/.cache/r08}"

passed=0
failed=0
# R08_WIN_ONLY: space-separated groups to run (host_x86_64 odbc_x86_64 gdi host_i686 and the
# labels of run_forms, such as preview_x86_64), for a quick run while working; all by default.
wanted() { [ -z "${R08_WIN_ONLY:-}" ] || [[ " $R08_WIN_ONLY " == *" $1 "* ]]; }
result() {  # $1: test name, $2: 0 for pass, $3: detail
  if [ "$2" = 0 ]; then
    passed=$((passed + 1))
    echo "[       OK ] $1${3:+ ($3)}"
  else
    failed=$((failed + 1))
    echo "[  FAILED  ] $1${3:+: $3}"
  fi
}

# ---- the i686 module's calling conventions, read from its machine code ----
dll32="$build32/module/R08Camaras.dll"
# The function's own instructions: objdump's --disassemble=NAME goes on into the local functions
# that follow it, up to the next global symbol.
disassemble() {
  i686-w64-mingw32-objdump -d --no-show-raw-insn --disassemble="$1" "$dll32" |
    awk -v header="<$1>:" '/^[0-9a-f]+ <.*>:$/ { inside = ($2 == header); next } inside && /^ *[0-9a-f]+:\t/'
}
exports=$(i686-w64-mingw32-objdump -p "$dll32" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | tail -n +2 | grep -oP '\]\s+\K\S+' | sort | tr '\n' ' ')
[ "$exports" = "DBSyncXE Ex_F_RMapeamentoCamaraResfriamentoV6 LibExit SetEmpresa " ]
result "I686ExportsExactlyTheFourEntryPoints" $? "$exports"
imports=$(i686-w64-mingw32-objdump -p "$dll32" | grep -oP 'DLL Name: \K\S+' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
unexpected=$(for d in $imports; do case "$d" in KERNEL32.DLL|USER32.DLL|GDI32.DLL|ADVAPI32.DLL|BCRYPT.DLL|CRYPT32.DLL|ODBC32.DLL|MSVCRT.DLL|COMDLG32.DLL|COMCTL32.DLL|SHELL32.DLL|OLE32.DLL) ;; *) echo "$d";; esac; done)
[ -z "$unexpected" ]
result "I686ImportsOnlyWindowsSystemDlls" $? "$imports"
disassemble '_SetEmpresa@8' | grep -qP '\tret\s+\$0x8$'
result "I686SetEmpresaPopsItsEightByteDouble" $?
# DBSyncXE takes the settings text from ECX before anything else and leaves the stack alone.
head_db=$(disassemble '_DBSyncXE' | sed -n '1,/call/p')
echo "$head_db" | grep -q '%ecx' && ! echo "$head_db" | grep -qP '0x4[0-9a-f]\(%esp\)' &&
  disassemble '_DBSyncXE' | grep -P '\tret' | grep -qvP 'ret\s+\$'
result "I686DBSyncXEReadsECXAndPopsNothing" $?
for f in _LibExit _Ex_F_RMapeamentoCamaraResfriamentoV6; do
  ! disassemble "$f" | grep -qP '\tret\s+\$'
  result "I686${f#_}PopsNothing" $?
done

# ---- Wine ----
xvfb_pid=
wineserver_bin=
work=
cleanup() {
  if [ -n "$wineserver_bin" ]; then "$wineserver_bin" -k >/dev/null 2>&1; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

display=
for n in $(seq 91 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.2; done
export DISPLAY="$display" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=pt_BR.UTF-8

# A prefix per architecture, made once and kept in the cache.
prepare_prefix() {  # $1: prefix, $2: wine, $3: wineserver, $4: WINEARCH
  export WINEPREFIX="$1" WINESERVER="$3"
  if [ ! -f "$1/.r08-ready" ]; then
    rm -rf "$1"
    mkdir -p "$(dirname "$1")"
    WINEARCH="$4" "$2" wineboot -i >/dev/null 2>&1
    "$2" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d "Liberation Sans" /f >/dev/null 2>&1
    "$2" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Times New Roman" /d "Liberation Serif" /f >/dev/null 2>&1
    "$2" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Courier New" /d "Liberation Mono" /f >/dev/null 2>&1
    "$3" -w
    touch "$1/.r08-ready"
  fi
  wineserver_bin="$3"
}

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

run_host() {  # $1: label, $2: build dir, $3: wine
  wanted "host_$1" || return 0
  local log="$work/host-$1.log"
  cp "$2/module/R08Camaras.dll" "$2/tests/win/r08_test_host.exe" "$work/"
  (cd "$work" && timeout 300 "$3" ./r08_test_host.exe "$(windows_path "$work")" "$(windows_path "$work/demo.db.ini")") >"$log" 2>&1
  local status=$?
  grep -E '^\[|^    ' "$log" | sed "s/^\[ RUN      \] /[ RUN      ] $1./; s/^\[       OK \] /[       OK ] $1./; s/^\[  FAILED  \] /[  FAILED  ] $1./"
  local line p f
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    result "$1.TestHostRan" 1 "exit $status; $(tail -n 5 "$log" | tr '\n' ' ')"
    return
  fi
  p=${line%% passed*}
  f=${line#*, }
  f=${f%% failed*}
  passed=$((passed + p))
  failed=$((failed + f))
  [ "$status" = 0 ] || [ "$f" != 0 ] || result "$1.TestHostExitCode" 1 "exit $status"
}

# The ODBC backend's tests as Windows code: through Wine's odbc32 to unixODBC and the SQLite ODBC
# driver of the Linux side (the [SQLite3] driver of /etc/odbcinst.ini).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
run_odbc_tests() {  # $1: label, $2: build dir, $3: wine
  wanted "odbc_$1" || return 0
  local exe="$2/tests/win/odbc_backend_test.exe" log="$work/odbc-$1.log" line p f
  if [ ! -f "$exe" ]; then
    result "$1.OdbcBackendTestsBuilt" 1 "no $exe"
    return
  fi
  cp "$exe" "$work/"
  (cd "$work" && timeout 300 "$3" ./odbc_backend_test.exe) >"$log" 2>&1
  awk -f "$here/gtest-summary.awk" "$log" >"$log.summary"
  grep -E '^\[|^    ' "$log.summary" | sed "s/\] /] $1./"
  line=$(tail -n 1 "$log.summary")
  p=${line%% passed*}
  f=${line#*, }
  f=${f%% failed*}
  passed=$((passed + p))
  failed=$((failed + f))
}

work=$(mktemp -d "${TMPDIR:-/tmp}/r08-windows-tests.XXXXXX")
"$r08" demo-db "$work/demo.db" --date 2026-12-14 >/dev/null || { result DemoDatabase 1 "r08 demo-db failed"; }

prepare_prefix "$cache/wine64-prefix" /usr/lib/wine/wine64 /usr/lib/wine/wineserver64 win64
run_host x86_64 "$build64" /usr/lib/wine/wine64
run_odbc_tests x86_64 "$build64" /usr/lib/wine/wine64

# GDI draws the report's first page as cairo does.
wanted gdi && "$r08" render --db "$work/demo.db" --line 10 --date 2026-12-14 --out "$work/report.r08doc" >/dev/null &&
  "$r08" render --db "$work/demo.db" --line 10 --date 2026-12-14 --out "$work/page1.png" --page 1 --dpi 100 >/dev/null
if wanted gdi; then
  cp "$build64/tests/win/gdi_page.exe" "$work/"
  (cd "$work" && timeout 120 /usr/lib/wine/wine64 ./gdi_page.exe report.r08doc 1 100 page1-gdi.bmp) >"$work/gdi.log" 2>&1
fi
if ! wanted gdi; then
  :
elif [ -f "$work/page1-gdi.bmp" ]; then
  size=$(identify -format '%w %h' "$work/page1.png")
  gdi_size=$(identify -format '%w %h' "$work/page1-gdi.bmp")
  # The two libraries rasterise text differently (Wine draws small sizes from the font's
  # embedded bitmaps: aliased, without synthetic bold), and a rule may land one pixel apart;
  # the layout must not differ. Both pages are softened the same way before comparing, so
  # only what stands more than a pixel or two apart counts.
  convert "$work/page1.png" -colorspace gray -blur 0x1.5 "$work/page1-soft.png" &&
    convert "$work/page1-gdi.bmp" -colorspace gray -blur 0x1.5 "$work/page1-gdi-soft.png"
  differing=$(compare -metric AE -fuzz 30% "$work/page1-soft.png" "$work/page1-gdi-soft.png" null: 2>&1)
  total=$(( ${size% *} * ${size#* } ))
  [ "$size" = "$gdi_size" ] && [ "${differing%%.*}" -lt $((total / 100)) ]
  result GdiPageMatchesCairoPage $? "$differing of $total pixels differ beyond antialiasing"
  mkdir -p "$native/screenshots" && cp "$work/page1.png" "$native/screenshots/page1-cairo.png" &&
    convert "$work/page1-gdi.bmp" "$native/screenshots/page1-gdi.png"
else
  result GdiPageMatchesCairoPage 1 "$(cat "$work/gdi.log" | tail -n 3 | tr '\n' ' ')"
fi
"$wineserver_bin" -k >/dev/null 2>&1

# The i686 host itself with the real i686 DLL: under 32-bit Wine where the kernel runs 32-bit
# programs, otherwise under 32-bit Wine on qemu-user (scripts/wine-env.sh sets that up).
# (The host's summary line comes first; the ODBC backend tests' follows when they ran.)
count_host_log() {  # $1: label, $2: log; adds the log's counts; false when the host did not finish
  local line p f
  grep -qE '^[0-9]+ passed, [0-9]+ failed' "$2" || return 1
  grep -E '^\[ +(OK|FAILED) +\]|^    ' "$2" | sed "s/\] /] $1./"
  while read -r line; do
    p=${line%% passed*}
    f=${line#*, }
    f=${f%% failed*}
    passed=$((passed + p))
    failed=$((failed + f))
  done < <(grep -E '^[0-9]+ passed, [0-9]+ failed' "$2")
}
if ! ls /proc/sys/fs/binfmt_misc/ 2>/dev/null | grep -qi 'i386' && /usr/lib/wine/wineserver32 --version >/dev/null 2>&1; then
  prepare_prefix "$cache/wine32-prefix" /usr/lib/wine/wine /usr/lib/wine/wineserver32 win32
  run_host i686 "$build32" /usr/lib/wine/wine
  run_odbc_tests i686 "$build32" /usr/lib/wine/wine
  "$wineserver_bin" -k >/dev/null 2>&1
elif wanted host_i686; then
  echo "This kernel runs no 32-bit programs: the i686 host runs under 32-bit Wine on qemu-user"
  # Wine on qemu-user is slow to start and its service processes sometimes crash: a host that
  # did not get to its summary is run once more; failing cases are never retried away.
  ok=1
  for attempt in 1 2; do
    # Its own prefix and wineserver: nothing of the 64-bit run's Wine settings may leak in.
    env -u WINEPREFIX -u WINESERVER -u WINEARCH "$here/run-wine-tests.sh" "$build32" "$native" \
      >"$work/qemu-$attempt.log" 2>&1
    if count_host_log i686 "$work/qemu-$attempt.log"; then ok=0; break; fi
    echo "i686 host attempt $attempt did not finish: $(tail -n 3 "$work/qemu-$attempt.log" | tr '\n' ' ')"
  done
  [ "$ok" = 0 ] || result i686.TestHostRan 1 "the i686 host did not finish under Wine on qemu-user"
fi

# ---- the window layer and the forms: real windows driven with real input ----
# r08_forms_test.exe runs in a prefix of its own: a virtual desktop gives windows their frames
# without a window manager, and Wine's own fonts (MS Sans Serif among them) are copied in, as
# Debian's Wine does not load them from its data folder. The test asks for each screenshot with
# NAME.want (the screen rectangle "x y w h"); a watcher takes it from the X display, where the
# virtual desktop starts at 0,0, and removes the file.
export DISPLAY="$display" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=pt_BR.UTF-8
run_forms() {  # $1: label, $2: build dir, $3: wine, $4: wineserver, $5: WINEARCH, $6: prefix, [$7: program],
               # [$8: "module": the program is a host of the build's DLL over a demo day of its own;
               # "module-today": the same over a demo day of today], [$9...: more arguments]
  local label=$1 out="$work/forms-$1" status watcher exe=${7:-r08_forms_test.exe} extra=() day=(--date 2026-12-14)
  local dpi=96
  wanted "$label" || return 0
  # A label ending in _192dpi runs in a prefix whose screen has 192 dpi (LogPixels).
  case "$label" in *_192dpi) dpi=192 ;; esac
  prepare_prefix "$6" "$3" "$4" "$5"
  if [ ! -f "$6/.r08-forms-ready" ]; then
    "$3" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    "$3" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
    if [ "$dpi" != 96 ]; then
      "$3" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    fi
    mkdir -p "$6/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/*.ttf "$6/drive_c/windows/Fonts/" 2>/dev/null
    "$4" -w
    touch "$6/.r08-forms-ready"
  fi
  mkdir -p "$out"
  cp "$2/tests/win/$exe" "$out/"
  if [ "${8:-}" = module ] || [ "${8:-}" = module-today ]; then
    [ "${8:-}" = module ] || day=()
    cp "$2/module/R08Camaras.dll" "$out/"
    "$r08" demo-db "$out/demo.db" "${day[@]}" >/dev/null || result "$label.DemoDatabase" 1 "r08 demo-db failed"
    extra=("$(windows_path "$out/demo.db.ini")")
  fi
  extra+=("${@:9}")
  (
    while [ ! -f "$out/.end" ]; do
      for want in "$out"/*.want; do
        [ -f "$want" ] || continue
        read -r x y w h <"$want"
        import -display "$display" -window root -crop "${w}x${h}+${x}+${y}" +repage "${want%.want}.png" 2>/dev/null
        rm -f "$want"
      done
      sleep 0.1
    done
  ) &
  watcher=$!
  (cd "$out" && timeout 600 "$3" "./$exe" "$(windows_path "$out")" "${extra[@]}") >"$out.log" 2>&1
  status=$?
  touch "$out/.end"
  wait "$watcher"
  if count_host_log "$label" "$out.log"; then
    [ "$status" = 0 ] || grep -qE ', [1-9][0-9]* failed' "$out.log" || result "$label.ExitCode" 1 "exit $status"
  else
    result "$label.TestRan" 1 "exit $status; $(tail -n 5 "$out.log" | tr '\n' ' ')"
  fi
  # PDF files the host saved, with what they must hold (NAME.pdf.expect: "pages N", "title T",
  # "text S" lines), read back with poppler's tools on the Linux side.
  local expect pdf line pdf_text pdf_ok detail
  while IFS= read -r -d '' expect; do
    pdf=${expect%.expect}
    pdf_ok=0
    detail=$(basename "$pdf")
    pdf_text=$(pdftotext -layout "$pdf" - 2>&1) || { pdf_ok=1; detail+=": pdftotext failed"; }
    while IFS= read -r line; do
      case "$line" in
        "pages "*)
          [ "$(pdfinfo "$pdf" 2>/dev/null | sed -n 's/^Pages: *//p')" = "${line#pages }" ] ||
            { pdf_ok=1; detail+="; pages: $(pdfinfo "$pdf" 2>&1 | sed -n 's/^Pages: *//p') not ${line#pages }"; } ;;
        "title "*)
          [ "$(pdfinfo "$pdf" 2>/dev/null | sed -n 's/^Title: *//p')" = "${line#title }" ] ||
            { pdf_ok=1; detail+="; title: $(pdfinfo "$pdf" 2>&1 | sed -n 's/^Title: *//p')"; } ;;
        "text "*)
          grep -qF -- "${line#text }" <<<"$pdf_text" || { pdf_ok=1; detail+="; no text '${line#text }'"; } ;;
      esac
    done <"$expect"
    pdffonts "$pdf" 2>/dev/null | awk 'NR > 2 && $(NF-4) != "yes" { bad = 1 } END { exit bad }' ||
      { pdf_ok=1; detail+="; a font is not embedded"; }
    result "$label.SavedPdfHoldsThePreviewsPages" "$pdf_ok" "$detail"
    mkdir -p "$native/screenshots/$label"
    pdftoppm -png -r 50 -f 1 -l 1 "$pdf" "$native/screenshots/$label/saved-pdf-page" 2>/dev/null
  done < <(find "$out" -name '*.pdf.expect' -print0)
  mkdir -p "$native/screenshots/$label"
  cp "$out"/*.png "$native/screenshots/$label/" 2>/dev/null
  for bmp in "$out"/*.bmp; do
    [ -f "$bmp" ] && convert "$bmp" "$native/screenshots/$label/$(basename "${bmp%.bmp}").png"
  done
  "$4" -k >/dev/null 2>&1
}
run_forms forms_x86_64 "$build64" /usr/lib/wine/wine64 /usr/lib/wine/wineserver64 win64 "$cache/wine64-forms-prefix"
# The preview window on a demo day's report, the same way.
run_forms preview_x86_64 "$build64" /usr/lib/wine/wine64 /usr/lib/wine/wineserver64 win64 "$cache/wine64-forms-prefix" \
  r08_preview_test.exe
# The search dialogs over a demo day, in the same prefix.
run_forms lookup_x86_64 "$build64" /usr/lib/wine/wine64 /usr/lib/wine/wineserver64 win64 "$cache/wine64-forms-prefix" \
  r08_lookup_test.exe
# The preview and the search dialogs again on a 192-dpi screen (a prefix of its own): the cases
# whose layout or drawing depends on the dpi.
R08_CASES=AtThisDpi,Keyboard,FindMarks,PrintToFolder,SalvarPdf run_forms preview_x86_64_192dpi "$build64" \
  /usr/lib/wine/wine64 /usr/lib/wine/wineserver64 win64 "$cache/wine64-forms-192dpi-prefix" r08_preview_test.exe
R08_CASES=Dpi,Keyboard run_forms lookup_x86_64_192dpi "$build64" /usr/lib/wine/wine64 /usr/lib/wine/wineserver64 win64 \
  "$cache/wine64-forms-192dpi-prefix" r08_lookup_test.exe
# The report window inside a host: the DLL loaded, connected to a demo day and its report entry
# called, the window driven with real input through the line, date, memos, look-up, preview,
# printing and messages.
run_forms report_window_x86_64 "$build64" /usr/lib/wine/wine64 /usr/lib/wine/wineserver64 win64 \
  "$cache/wine64-forms-prefix" r08_report_window_test.exe module
# The date editor's and the keyboard's cases once more at 192 dpi: the window, the editor's button and its calendar at
# twice the pixels.
R08_CASES=DateEditor,Keyboard run_forms report_window_x86_64_192dpi "$build64" /usr/lib/wine/wine64 \
  /usr/lib/wine/wineserver64 win64 "$cache/wine64-forms-192dpi-prefix" r08_report_window_test.exe module
# scripts/try-window.sh's host, headless: the report window and the preview of today's demo day.
run_forms try_window_x86_64 "$build64" /usr/lib/wine/wine64 /usr/lib/wine/wineserver64 win64 \
  "$cache/wine64-forms-prefix" r08_try_window.exe module-today --headless
if ! ls /proc/sys/fs/binfmt_misc/ 2>/dev/null | grep -qi 'i386' && /usr/lib/wine/wineserver32 --version >/dev/null 2>&1; then
  # The kernel runs 32-bit programs: the i686 build runs every case under 32-bit Wine.
  run_forms forms_i686 "$build32" /usr/lib/wine/wine /usr/lib/wine/wineserver32 win32 "$cache/wine32-forms-prefix"
  # The preview window on the demo day's report, the i686 build as the module ships.
  run_forms preview_i686 "$build32" /usr/lib/wine/wine /usr/lib/wine/wineserver32 win32 "$cache/wine32-forms-prefix" \
    r08_preview_test.exe
  # The search dialogs of the i686 build, as above.
  run_forms lookup_i686 "$build32" /usr/lib/wine/wine /usr/lib/wine/wineserver32 win32 "$cache/wine32-forms-prefix" \
    r08_lookup_test.exe
  # The report window of the real i686 DLL, as the host at the plant loads it.
  run_forms report_window_i686 "$build32" /usr/lib/wine/wine /usr/lib/wine/wineserver32 win32 \
    "$cache/wine32-forms-prefix" r08_report_window_test.exe module
elif wanted forms_i686; then
  # Under qemu-user only single-threaded programs run reliably: the i686 build runs its smoke.
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  ok=1
  for attempt in 1 2; do
    env -u WINEPREFIX -u WINESERVER -u WINEARCH "$here/run-forms-smoke.sh" "$build32" "$native/screenshots/forms_i686" \
      >"$work/forms-smoke-$attempt.log" 2>&1
    if count_host_log forms_i686 "$work/forms-smoke-$attempt.log"; then ok=0; break; fi
    echo "i686 forms smoke attempt $attempt did not finish: $(tail -n 3 "$work/forms-smoke-$attempt.log" | tr '\n' ' ')"
  done
  [ "$ok" = 0 ] || result forms_i686.SmokeRan 1 "the i686 forms smoke did not finish under Wine on qemu-user"
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
