#!/bin/sh
# "r08 datasets" and "r08 render" with a chamber or lot that is no integer: exit code 1, the
# window's message naming the list and the line on standard error, nothing on standard output
# and no report file.
animals=20
. "$(dirname "$0")/demo_day.sh"

# command | options | the message expected on standard error
while IFS='|' read -r command options expected; do
  rm -f "$dir/report.pdf"
  out=""
  [ "$command" = render ] && out="--out $dir/report.pdf"
  # shellcheck disable=SC2086
  eval "\"\$r08\" $command --db \"\$dir/demo.db\" --line 10 --date 2024-03-14 $options $out" >"$dir/stdout" 2>"$dir/stderr"
  rc=$?
  [ $rc -eq 1 ] || fail "$command $options: exit code $rc, not 1"
  [ "$(cat "$dir/stderr")" = "$expected" ] || fail "$command $options: said '$(cat "$dir/stderr")', not '$expected'"
  [ -s "$dir/stdout" ] && fail "$command $options: wrote to standard output"
  [ -e "$dir/report.pdf" ] && fail "$command $options: left a report file"
done <<'CASES'
datasets|--chamber 1 --chamber '' --chamber abc|r08: Câmara, linha 3: 'abc' não é um número inteiro válido.
render|--chamber '401 '|r08: Câmara, linha 1: '401·' não é um número inteiro válido (· = espaço em branco).
datasets|--lot 1 --lot dois|r08: Lote, linha 2: 'dois' não é um número inteiro válido.
render|--lot 1,5 --chamber 1|r08: Lote, linha 1: '1,5' não é um número inteiro válido.
CASES

[ $failures -eq 0 ] && echo "r08 bad codes: all checks passed"
exit $failures
