#!/usr/bin/env bash
# The main job: installs what it needs and is missing (not what only the tests need), builds the
# r08 command and the Windows module, makes the embedded demo database in out/ and runs the
# module's database session and the report against it. Installing and building print one line
# per step; their whole output goes to out/setup.log and out/build.log.
set -euo pipefail
cd "$(dirname "$0")/.."
eval "$(scripts/bootstrap.sh main)"
JOBS="${R08_JOBS:-2}"
mkdir -p out
: >out/build.log
build() {  # $1: what is built, then the command
  local what="$1" start=$SECONDS
  shift
  printf 'build: %s ... ' "$what"
  if "$@" >>out/build.log 2>&1; then
    echo "done ($((SECONDS - start)) s)"
  else
    echo "failed; the last lines of out/build.log:"
    tail -n 25 out/build.log | sed 's/^/  /'
    exit 1
  fi
}
build "configuring the native tree (build/native)" cmake --preset native
build "the r08 command" cmake --build --preset native -j"$JOBS" --target r08
build "configuring the Windows tree (build/windows)" cmake --preset windows
build "the i686 module R08Camaras.dll and R08Config.exe" cmake --build --preset windows -j"$JOBS" --target R08Camaras R08Config
echo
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
