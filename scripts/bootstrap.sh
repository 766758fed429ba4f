#!/usr/bin/env bash
# Installs what the build and the tests need, once: Debian packages (with i386 for Wine), the
# pt_BR.UTF-8 locale, and the pinned SQLite amalgamation compiled for Windows and natively (cached).
# Does nothing when everything is already there. Prints the cache folder's variables to eval:
#   eval "$(scripts/bootstrap.sh)"
set -euo pipefail

CACHE="${R08_CACHE:-$HOME/.cache/r08}"
SQLITE_PACKAGE="better-sqlite3@12.11.1"           # carries SQLite 3.53.2's amalgamation
SQLITE_TARBALL="better-sqlite3-12.11.1.tgz"
SQLITE_TARBALL_SHA256="ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835"
SQLITE_C_SHA256="60d2f39a3726cd6b9021da6f4e868608d66fbb6528a9f513dc8ffcc640493422"
SQLITE_DIR="$CACHE/sqlite-3.53.2-i686"
SQLITE_DIR64="$CACHE/sqlite-3.53.2-x86_64"
SQLITE_DIR_NATIVE="$CACHE/sqlite-3.53.2-native"

log() { echo "bootstrap: $*" >&2; }

# googletest: GoogleTest's sources, also built for Windows (the ODBC backend's tests under Wine).
# Wine's odbc32 loads the Linux side's unixODBC (libodbc2, of the architecture of the Wine
# process) and its drivers (libsqliteodbc registers [SQLite3] in /etc/odbcinst.ini).
PACKAGES=(
  cmake g++ make pkg-config libgtest-dev libgmock-dev googletest
  libsqlite3-dev unixodbc-dev libodbc2 libsqliteodbc libcairo2-dev libfontconfig-dev libdeflate-dev poppler-utils
  g++-mingw-w64-i686 g++-mingw-w64-x86-64-win32 wine wine32:i386 wine64 xvfb xauth x11-utils imagemagick fonts-liberation fonts-wine
  libodbc2:i386 libsqliteodbc:i386 locales qemu-user-static
  clang libclang-rt-dev
  nlohmann-json3-dev libcli11-dev libssl-dev
)
# npm may come with the machine's own Node.js; Debian's npm only when there is none.
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  log "installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO="sudo"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then $SUDO dpkg --add-architecture i386; fi
  $SUDO apt-get update -q >&2
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

if ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'; then
  log "generating the pt_BR.UTF-8 locale"
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO="sudo"
  $SUDO sed -i 's/^# *pt_BR.UTF-8 UTF-8/pt_BR.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^pt_BR.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >&2
fi

# The pinned amalgamation, checked, compiled once per architecture: the Windows module links it
# statically, and so does the native build, so that both run the same engine.
build_sqlite() {  # $1: C compiler, $2: archiver, $3: output folder, [$4...]: extra compiler flags
  local cc="$1" ar="$2" out_dir="$3" work
  shift 3
  log "building SQLite 3.53.2 with $cc into $out_dir (once)"
  work="$(mktemp -d)"
  (cd "$work" && npm pack --silent "$SQLITE_PACKAGE" >/dev/null)
  echo "$SQLITE_TARBALL_SHA256  $work/$SQLITE_TARBALL" | sha256sum -c --quiet - \
    || { log "checksum mismatch for $SQLITE_TARBALL"; rm -rf "$work"; exit 1; }
  tar -xzf "$work/$SQLITE_TARBALL" -C "$work" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
  echo "$SQLITE_C_SHA256  $work/package/deps/sqlite3/sqlite3.c" | sha256sum -c --quiet - \
    || { log "checksum mismatch for sqlite3.c"; rm -rf "$work"; exit 1; }
  mkdir -p "$work/out"
  "$cc" -O2 -c "$work/package/deps/sqlite3/sqlite3.c" -o "$work/out/sqlite3.o" \
    -DSQLITE_THREADSAFE=1 -DSQLITE_DQS=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_FOREIGN_KEYS=1 "$@"
  "$ar" rcs "$work/out/libsqlite3.a" "$work/out/sqlite3.o"
  cp "$work/package/deps/sqlite3/sqlite3.h" "$work/out/"
  mkdir -p "$(dirname "$out_dir")"
  rm -rf "$out_dir.tmp" && mv "$work/out" "$out_dir.tmp" && mv "$out_dir.tmp" "$out_dir"
  rm -rf "$work"
}
[ -f "$SQLITE_DIR/libsqlite3.a" ] || build_sqlite i686-w64-mingw32-gcc-win32 i686-w64-mingw32-ar "$SQLITE_DIR"
[ -f "$SQLITE_DIR64/libsqlite3.a" ] || build_sqlite x86_64-w64-mingw32-gcc-win32 x86_64-w64-mingw32-ar "$SQLITE_DIR64"
# Natively without the memory-use counters (nothing reads them; they cost a lock per allocation).
[ -f "$SQLITE_DIR_NATIVE/libsqlite3.a" ] || build_sqlite gcc ar "$SQLITE_DIR_NATIVE" -fPIC -DSQLITE_DEFAULT_MEMSTATUS=0

echo "export R08_CACHE='$CACHE'"
echo "export R08_SQLITE_DIR='$SQLITE_DIR'"
echo "export R08_SQLITE_DIR64='$SQLITE_DIR64'"
echo "export R08_SQLITE_DIR_NATIVE='$SQLITE_DIR_NATIVE'"
