# Sourced by the r08 command's shell tests (". demo_day.sh" with the command as the test's first
# argument): $r08, a temporary folder $dir removed on exit, fail() that counts $failures, and
# $dir/demo.db (with its settings file), a demo day of $animals animals (60 unless set) on
# 14/03/2024.
set -u
r08="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

"$r08" demo-db "$dir/demo.db" --animals "${animals:-60}" --date 2024-03-14 >/dev/null || {
  echo "FAIL: demo-db"
  exit 1
}
