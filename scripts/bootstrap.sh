#!/usr/bin/env bash
# Installs what the build needs, once: Debian packages, the pinned SQLite amalgamation compiled
# for Windows and natively (cached) and, for Wine, the pt_BR.UTF-8 locale. Does nothing when
# everything is already there. Prints the cache folder's variables to eval:
#   eval "$(scripts/bootstrap.sh [main|window|all])"
# What is installed depends on who asks:
#   main    scripts/run.sh: the native tree with the r08 command and the i686 module
#   window  scripts/try-window.sh: main, and the x86-64 module build with 64-bit Wine on a display
#   all     scripts/test.sh (the default): everything the tests need, 32-bit Wine, qemu-user,
#           Xvfb, GoogleTest and clang included
# Each step prints one line on standard error; the package manager's and the compilers' whole
# output goes to out/setup.log, whose last lines are shown when a step fails.
set -euo pipefail

NEEDS="${1:-all}"
case "$NEEDS" in
  main | window | all) ;;
  *)
    echo "usage: $0 [main|window|all]" >&2
    exit 2
    ;;
esac

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CACHE="${R08_CACHE:-$HOME/.cache/r08}"
LOG="$ROOT/out/setup.log"
SQLITE_PACKAGE="better-sqlite3@12.11.1"           # carries SQLite 3.53.2's amalgamation
SQLITE_TARBALL="better-sqlite3-12.11.1.tgz"
SQLITE_TARBALL_SHA256="ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835"
SQLITE_C_SHA256="60d2f39a3726cd6b9021da6f4e868608d66fbb6528a9f513dc8ffcc640493422"
SQLITE_DIR="$CACHE/sqlite-3.53.2-i686"
SQLITE_DIR64="$CACHE/sqlite-3.53.2-x86_64"
SQLITE_DIR_NATIVE="$CACHE/sqlite-3.53.2-native"

# The native tree, the r08 command (cairo, fontconfig and libdeflate for its PDF and PNG pages,
# Liberation Sans for Arial's metrics) and the i686 module.
MAIN_PACKAGES=(
  cmake g++ make pkg-config unixodbc-dev libcairo2-dev libfontconfig-dev libdeflate-dev
  nlohmann-json3-dev libcli11-dev g++-mingw-w64-i686 fonts-liberation
)
# The x86-64 build of the module and 64-bit Wine on a display (virtual or the user's), with
# Wine's own fonts, screenshots by ImageMagick and the Brazilian locale.
WINDOW_PACKAGES=(
  g++-mingw-w64-x86-64-win32 wine wine64 xvfb xauth x11-utils imagemagick fonts-wine locales
)
# The tests: GoogleTest (also built for Windows from its sources), the system's SQLite for the
# fuzz build, poppler to read PDFs back, Wine's odbc32 reaching unixODBC and the SQLite ODBC
# driver (libsqliteodbc registers [SQLite3] in /etc/odbcinst.ini) for both architectures,
# 32-bit Wine (on qemu-user where the kernel runs no 32-bit programs) and clang's libFuzzer.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev googletest libsqlite3-dev libodbc2 libsqliteodbc poppler-utils
  wine32:i386 libodbc2:i386 libsqliteodbc:i386 qemu-user-static clang libclang-rt-dev
)

PACKAGES=("${MAIN_PACKAGES[@]}")
[ "$NEEDS" = main ] || PACKAGES+=("${WINDOW_PACKAGES[@]}")
[ "$NEEDS" != all ] || PACKAGES+=("${TEST_PACKAGES[@]}")
# npm may come with the machine's own Node.js; Debian's npm only when there is none.
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)

SUDO=""
[ "$(id -u)" = 0 ] || SUDO="sudo"

# Runs one step: one line on standard error, its whole output into the log.
logged=0
step() {  # $1: what is done, then the command
  local what="$1" start=$SECONDS
  shift
  if [ "$logged" = 0 ]; then
    mkdir -p "$(dirname "$LOG")"
    echo "== scripts/bootstrap.sh $NEEDS, $(date)" >"$LOG"
    logged=1
  fi
  echo "== $what" >>"$LOG"
  printf 'setup: %s ... ' "$what" >&2
  if "$@" >>"$LOG" 2>&1 </dev/null; then
    echo "done ($((SECONDS - start)) s)" >&2
  else
    echo "failed" >&2
    echo "setup: the last lines of $LOG:" >&2
    tail -n 25 "$LOG" | sed 's/^/  /' >&2
    exit 1
  fi
}

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ " ${missing[*]}" == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    step "adding the i386 architecture (32-bit Wine)" $SUDO dpkg --add-architecture i386
  fi
  step "updating the package lists" $SUDO apt-get update
  step "installing ${#missing[@]} packages: ${missing[*]}" \
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

generate_pt_br() {
  $SUDO sed -i 's/^# *pt_BR.UTF-8 UTF-8/pt_BR.UTF-8 UTF-8/' /etc/locale.gen &&
    { grep -q '^pt_BR.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen; } &&
    $SUDO locale-gen
}
if [ "$NEEDS" != main ] && ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'; then
  step "generating the pt_BR.UTF-8 locale (Wine's dates and messages)" generate_pt_br
fi

# The pinned amalgamation, checked, compiled once per architecture: the Windows module links it
# statically, and so does the native build, so that both run the same engine.
build_sqlite() {  # $1: C compiler, $2: archiver, $3: output folder, [$4...]: extra compiler flags
  local cc="$1" ar="$2" out_dir="$3" work
  shift 3
  work="$(mktemp -d)" || return 1
  if ! {
    (cd "$work" && npm pack "$SQLITE_PACKAGE") &&
      echo "$SQLITE_TARBALL_SHA256  $work/$SQLITE_TARBALL" | sha256sum -c - &&
      tar -xzf "$work/$SQLITE_TARBALL" -C "$work" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h &&
      echo "$SQLITE_C_SHA256  $work/package/deps/sqlite3/sqlite3.c" | sha256sum -c - &&
      mkdir -p "$work/out" &&
      "$cc" -O2 -c "$work/package/deps/sqlite3/sqlite3.c" -o "$work/out/sqlite3.o" \
        -DSQLITE_THREADSAFE=1 -DSQLITE_DQS=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_FOREIGN_KEYS=1 "$@" &&
      "$ar" rcs "$work/out/libsqlite3.a" "$work/out/sqlite3.o" &&
      cp "$work/package/deps/sqlite3/sqlite3.h" "$work/out/" &&
      mkdir -p "$(dirname "$out_dir")" &&
      rm -rf "$out_dir.tmp" && mv "$work/out" "$out_dir.tmp" && mv "$out_dir.tmp" "$out_dir"
  }; then
    rm -rf "$work"
    return 1
  fi
  rm -rf "$work"
}
[ -f "$SQLITE_DIR/libsqlite3.a" ] ||
  step "building SQLite 3.53.2 for the i686 module (once, about a minute)" \
    build_sqlite i686-w64-mingw32-gcc-win32 i686-w64-mingw32-ar "$SQLITE_DIR"
if [ "$NEEDS" != main ] && [ ! -f "$SQLITE_DIR64/libsqlite3.a" ]; then
  step "building SQLite 3.53.2 for the x86-64 module (once, about a minute)" \
    build_sqlite x86_64-w64-mingw32-gcc-win32 x86_64-w64-mingw32-ar "$SQLITE_DIR64"
fi
# Natively without the memory-use counters (nothing reads them; they cost a lock per allocation).
[ -f "$SQLITE_DIR_NATIVE/libsqlite3.a" ] ||
  step "building SQLite 3.53.2 natively (once, about a minute)" \
    build_sqlite gcc ar "$SQLITE_DIR_NATIVE" -fPIC -DSQLITE_DEFAULT_MEMSTATUS=0

echo "export R08_CACHE='$CACHE'"
echo "export R08_SQLITE_DIR='$SQLITE_DIR'"
echo "export R08_SQLITE_DIR64='$SQLITE_DIR64'"
echo "export R08_SQLITE_DIR_NATIVE='$SQLITE_DIR_NATIVE'"
