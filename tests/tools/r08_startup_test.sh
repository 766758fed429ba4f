#!/bin/sh
# "r08 render" loads only what its output needs: a PDF or text loads neither cairo nor
# fontconfig (the fonts are where the build found them), a PNG loads cairo when it is written
# and is a real PNG.
. "$(dirname "$0")/demo_day.sh"
render() {
  LD_DEBUG=files "$r08" render --db "$dir/demo.db" --line 10 --date 2024-03-14 --out "$dir/$1" >"$dir/out" 2>"$dir/loaded" ||
    fail "render $1: $(grep -v 'file=\|^ *[0-9]*:' "$dir/loaded")"
}

for out in report.pdf report.txt; do
  render $out
  grep -q "file=libcairo" "$dir/loaded" && fail "$out: cairo was loaded"
  grep -q "file=libfontconfig" "$dir/loaded" && fail "$out: fontconfig was loaded"
  grep -q "file=libc.so" "$dir/loaded" || fail "$out: LD_DEBUG listed no library (is it ignored here?)"
done
[ "$(head -c 5 "$dir/report.pdf")" = "%PDF-" ] || fail "report.pdf is no PDF"

render report.png
grep -q "file=libcairo.so.2 .*dynamically loaded" "$dir/loaded" || fail "report.png: cairo was not loaded when the PNG was written"
[ "$(head -c 8 "$dir/report.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "report.png is no PNG"

[ $failures -eq 0 ] && echo "r08 startup: all passed"
exit $failures
