#!/usr/bin/env bash
# scripts/bootstrap.sh installs by who asks: the main job (run.sh) gets no Wine, qemu, Xvfb or
# test libraries, try-window.sh gets 64-bit Wine on a display, the tests everything. Run against
# stand-ins for the package tools that record what they were asked (on a machine where nothing is
# installed); the main job's packages are also checked, with their whole dependency closure, in
# the machine's package lists. One line per step on standard error, the tools' output in the log.
# Usage: bootstrap_test.sh <project root>
set -u
root="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A copy of the script in a tree of its own (it writes out/setup.log beside its scripts folder).
mkdir -p "$dir/tree/scripts" "$dir/bin"
cp "$root/scripts/bootstrap.sh" "$dir/tree/scripts/"
for arch in i686 x86_64 native; do
  mkdir -p "$dir/cache/sqlite-3.53.2-$arch" && : >"$dir/cache/sqlite-3.53.2-$arch/libsqlite3.a"
done
stub() {  # $1: name, $2: body
  printf '#!/bin/sh\n%s\n' "$2" >"$dir/bin/$1"
  chmod +x "$dir/bin/$1"
}
stub dpkg-query 'exit 1'
stub dpkg 'case "$1" in --add-architecture) echo "dpkg $*" >>"$CALLS" ;; esac; exit 0'
stub apt-get 'echo "apt-get $*" >>"$CALLS"; echo "Reading package lists... (the whole output)"; [ -z "${APT_FAILS:-}" ] || [ "$1" != install ] || { echo "E: Unable to locate package wine64"; exit 100; }'
stub sudo 'exec "$@"'
stub npm 'exit 0'
stub locale 'echo pt_BR.utf8'

run() {  # $1: what is asked for; leaves calls, stdout, stderr and the log in $dir
  rm -rf "$dir/tree/out"
  : >"$dir/calls"
  PATH="$dir/bin:$PATH" CALLS="$dir/calls" R08_CACHE="$dir/cache" \
    bash "$dir/tree/scripts/bootstrap.sh" $1 >"$dir/stdout" 2>"$dir/stderr"
}

# what is asked for | packages that must be installed | names that must not be | i386 added
while IFS='|' read -r needs wanted unwanted i386; do
  run "$needs"
  [ $? -eq 0 ] || fail "$needs: exit code not 0: $(cat "$dir/stderr")"
  installed=" $(sed -n 's/^apt-get .*--no-install-recommends //p' "$dir/calls") "
  for p in $wanted; do
    [[ "$installed" == *" $p "* ]] || fail "$needs: $p is not installed"
  done
  for p in $unwanted; do
    [[ "$installed" != *"$p"* ]] || fail "$needs: installs $p: $installed"
  done
  if [ "$i386" = yes ]; then
    grep -qx 'dpkg --add-architecture i386' "$dir/calls" || fail "$needs: the i386 architecture is not added"
  else
    grep -q 'add-architecture' "$dir/calls" && fail "$needs: adds the i386 architecture"
  fi
  # Standard output is only the variables to eval; every line on standard error is one step.
  [ "$(grep -cv "^export R08_" "$dir/stdout")" = 0 ] || fail "$needs: more than variables on standard output"
  grep -v '^setup: .* \.\.\. done ([0-9]* s)$' "$dir/stderr" | grep -q . &&
    fail "$needs: standard error holds more than one line per step: $(cat "$dir/stderr")"
  grep -q '^setup: installing [0-9]* packages' "$dir/stderr" || fail "$needs: no line for the installation"
  grep -q 'the whole output' "$dir/tree/out/setup.log" || fail "$needs: the package manager's output is not in out/setup.log"
done <<'CASES'
main|cmake g++ libcairo2-dev nlohmann-json3-dev libcli11-dev g++-mingw-w64-i686 fonts-liberation|wine qemu xvfb xauth imagemagick gtest googletest clang poppler :i386 x86-64|no
window|cmake g++-mingw-w64-i686 g++-mingw-w64-x86-64-win32 wine wine64 xvfb imagemagick fonts-wine locales|qemu gtest googletest clang poppler :i386|no
all|cmake g++-mingw-w64-i686 g++-mingw-w64-x86-64-win32 wine64 wine32:i386 xvfb qemu-user-static libgtest-dev googletest clang libodbc2:i386 libsqliteodbc:i386 poppler-utils||yes
|cmake wine64 wine32:i386 xvfb qemu-user-static libgtest-dev clang||yes
CASES

# A failing step says so, shows the end of the log and stops.
APT_FAILS=1 run main
status=$?
[ $status -ne 0 ] || fail "a failed installation ended with exit code 0"
grep -q '^setup: installing .* failed$' "$dir/stderr" || fail "the failed step is not named: $(cat "$dir/stderr")"
grep -q 'E: Unable to locate package wine64' "$dir/stderr" || fail "the log's end is not shown"
grep -q '^export' "$dir/stdout" && fail "variables printed after a failure"

# The main job's packages pull in nothing of Wine, qemu, Xvfb or the test libraries, through
# any of their dependencies (when the machine has package lists to read).
run main
main_packages=$(sed -n 's/^apt-get .*--no-install-recommends //p' "$dir/calls")
if closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
  --no-enhances $main_packages 2>/dev/null) && [ -n "$closure" ]; then
  pulled=$(grep -v '^ ' <<<"$closure" | grep -E '^(wine|qemu|xvfb|xserver-xorg|libgtest|googletest|clang)' | sort -u | tr '\n' ' ')
  [ -z "$pulled" ] || fail "the main job's packages pull in $pulled"
else
  echo "no package lists to read: the dependency closure is not checked"
fi

[ $failures -eq 0 ] && echo "bootstrap: all checks passed"
exit $failures
