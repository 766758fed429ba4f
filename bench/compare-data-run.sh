#!/usr/bin/env bash
# Runs two builds of the r08 command over one table of cases and says whether they give the same
# results: the eight data sets (r08 datasets, JSON) and the prepared pages (r08 render, .r08doc),
# with their exit codes and messages, for demo days of 0, 1, 1000, 3000 and 10000 animals and, on
# each, lines, days (the day before, an empty day) and filters (qualifications, lots, chambers).
# The statement's clock (SYSDATE: a chamber without a closing time) is masked.
# Usage: bench/compare-data-run.sh OLD_R08 NEW_R08 [WORK_DIR]
set -euo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
work=${3:-$(mktemp -d)}
mkdir -p "$work"
cd "$work"
for n in 0 1 1000 3000 10000; do
  [ -f "day$n.db" ] || "$new" demo-db "day$n.db" --animals "$n" --date 2026-12-14 >/dev/null
done
cases=(
  "base|--line 10 --date 2026-12-14"
  "prevday|--line 10 --date 2026-12-13"
  "empty|--line 10 --date 2026-12-01"
  "line20|--line 20 --date 2026-12-14"
  "line21|--line 21 --date 2026-12-14"
  "line30|--line 30 --date 2026-12-14"
  "qual|--line 10 --date 2026-12-14 --qualification UE --qualification CHN"
  "qual1|--line 20 --date 2026-12-14 --qualification EUA"
  "lots|--line 10 --date 2026-12-14 --lot 1 --lot 5 --lot 17"
  "lotsnone|--line 10 --date 2026-12-14 --lot 999"
  "chambers|--line 10 --date 2026-12-14 --chamber 101 --chamber 103"
  "chamber1|--line 20 --date 2026-12-14 --chamber 102"
  "all|--line 10 --date 2026-12-14 --qualification UE --qualification LST --lot 2 --lot 3 --lot 40 --chamber 101 --chamber 102 --chamber 104"
)
mask() { sed -E 's/"DATA": "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]*"/"DATA": NOW/g; s#[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}#NOW#g; s#^/[^:]*/##'; }
differ=0
total=0
for n in 0 1 1000 3000 10000; do
  for c in "${cases[@]}"; do
    name=${c%%|*}
    read -r -a args <<<"${c#*|}"
    for side in old new; do
      r=$old
      [ "$side" = new ] && r=$new
      { "$r" datasets --db "day$n.db" "${args[@]}" 2>&1 || echo "exit $?"; } | mask >"$side-$n-$name.json"
      rm -f pages.r08doc
      { "$r" render --db "day$n.db" "${args[@]}" --out pages.r08doc 2>&1 || echo "exit $?"; } | mask >"$side-$n-$name.log"
      if [ -f pages.r08doc ]; then mask <pages.r08doc >"$side-$n-$name.r08doc.masked"; fi
    done
    for kind in json log r08doc.masked; do
      [ -f "old-$n-$name.$kind" ] || [ -f "new-$n-$name.$kind" ] || continue
      total=$((total + 1))
      if ! cmp -s "old-$n-$name.$kind" "new-$n-$name.$kind"; then
        echo "differs: $n animals, $name ($kind)"
        differ=$((differ + 1))
      fi
    done
  done
done
echo "$total outputs compared, $differ differ (in $work)"
[ "$differ" = 0 ]
