#!/usr/bin/env bash
# The main job: installs what is missing, builds the r08 command and the Windows module, makes
# the embedded demo database in out/ and runs the module's database session against it.
set -euo pipefail
cd "$(dirname "$0")/.."
eval "$(scripts/bootstrap.sh)"
JOBS="${R08_JOBS:-2}"
cmake --preset native >/dev/null && cmake --build --preset native -j"$JOBS" --target r08
cmake --preset windows >/dev/null && cmake --build --preset windows -j"$JOBS"
mkdir -p out
rm -f out/demo.db out/demo.db.ini
build/native/tools/r08/r08 demo-db "$PWD/out/demo.db"
echo
echo "== session against the demo database (statements as traced, secrets masked)"
build/native/tools/r08/r08 session --db "$PWD/out/demo.db" --company 2
echo
echo "== the report's data sets for line 10 on $(date +%d/%m/%Y)"
build/native/tools/r08/r08 datasets --db "$PWD/out/demo.db" --line 10 --date "$(date +%F)" > out/demo-datasets.json
echo "written to out/demo-datasets.json ($(grep -c '^    {' out/demo-datasets.json) rows in eight data sets)"
echo
echo "== the printed report for line 10 on $(date +%d/%m/%Y)"
build/native/tools/r08/r08 render --db "$PWD/out/demo.db" --line 10 --date "$(date +%F)" --signatures \
  --out "$PWD/out/R08-demo.pdf"
echo
echo "Windows module: build/windows/module/R08Camaras.dll (R08Config.exe beside it)"
