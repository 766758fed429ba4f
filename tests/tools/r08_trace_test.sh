#!/bin/sh
# R08_TRACE=1 makes "r08 datasets" and "r08 render" print every statement first, secrets masked;
# without it neither prints one.
. "$(dirname "$0")/demo_day.sh"
role_password=$(sed -n 's/^RolePassword=//p' "$dir/demo.db.ini")
[ -n "$role_password" ] || fail "no role password in the settings file"

for command in datasets render; do
  case $command in
    datasets) out="" ;;
    render) out="--out $dir/report.txt" ;;
  esac
  # shellcheck disable=SC2086
  R08_TRACE=1 "$r08" $command --db "$dir/demo.db" --line 10 --date 2024-03-14 $out >"$dir/traced" 2>"$dir/err" ||
    fail "$command with R08_TRACE=1 failed: $(cat "$dir/err")"
  # shellcheck disable=SC2086
  "$r08" $command --db "$dir/demo.db" --line 10 --date 2024-03-14 $out >"$dir/plain" 2>"$dir/err" ||
    fail "$command failed: $(cat "$dir/err")"
  grep -q '^SET ROLE TARVO_USER IDENTIFIED BY \*\*\*\*\*\*\*\*$' "$dir/traced" || fail "$command: no masked SET ROLE in the trace"
  grep -q '^SELECT /\*PRG# 8425\*/ X.CAMARA' "$dir/traced" || fail "$command: the summary statement is not traced"
  grep -q '^   :DATA_ABATE = ' "$dir/traced" || fail "$command: bound values are not traced"
  grep -q -- "$role_password" "$dir/traced" && fail "$command: the role password is in the trace"
  grep -q 'SET ROLE\|SELECT /\*PRG' "$dir/plain" && fail "$command: statements printed without R08_TRACE"
  if [ $command = render ]; then
    # The printed report's own statement (the company logo) is traced too, and the result line follows.
    grep -q '^SELECT LOGOTIPO FROM TARVO_FIS.EMPRESA' "$dir/traced" || fail "render: the logo statement is not traced"
    grep -q "report.txt: [0-9]* pages$" "$dir/traced" || fail "render: no page count after the trace"
  fi
done

[ $failures -eq 0 ] && echo "r08 trace: all checks passed"
exit $failures
