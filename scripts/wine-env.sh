# Wine environment for the Windows tests (bash, sourced): a Wine prefix cached per machine, a
# private Xvfb display, and a stop that ends both. Use:
#   source scripts/wine-env.sh
#   r08_wine_prepare && r08_display_start && trap r08_wine_stop EXIT
# Call r08_display_start in the shell that will call r08_wine_stop (it keeps the Xvfb PID).

r08_log() { printf 'wine-env: %s\n' "$*" >&2; }

# ---- 32-bit Linux programs ---------------------------------------------------------------------
# Wine's loader and server for 32-bit Windows programs are i386 Linux programs. Some kernels have
# IA-32 emulation switched off ("32-bit emulation disabled" in dmesg, exec fails with "Exec format
# error"); there they run under qemu-user (package qemu-user-static), registered for i386 ELF
# files with binfmt_misc. Two things differ from a real i386 kernel under qemu-user 7.2, and a
# small library preloaded into every emulated process puts them right for Wine:
# - mmap with MAP_FIXED_NOREPLACE returns another address instead of failing with EEXIST when
#   the wanted range is taken, so Wine keeps reservations in the wrong places and cannot map
#   its shared user data page;
# - the trap number in a fault's signal context is -1, so Wine turns every fault (access
#   violation, division by zero, breakpoint) into an illegal-instruction exception.
# A third difference is not fixed: qemu-user keeps one GDT for all threads of a process, so the
# per-thread TLS descriptors (glibc's %gs, Wine's %fs) of a process with several threads get
# mixed up and such processes crash sooner or later. Single-threaded programs such as the test
# host run fine. Under emulation therefore: the two Wine drivers whose worker threads crash
# every time (mountmgr.sys, winebus.sys) are switched off, which only removes their crash
# reports; and the prefix (a separate one, "-qemu") has no virtual desktop, whose window belongs
# to explorer.exe, a threaded process: without it windows are children of the X root window and
# can be created even when explorer.exe has crashed (they have no frames: there is no window
# manager).

R08_BINFMT_NAME=r08-i386

r08_i386_emulated() { [ -e "/proc/sys/fs/binfmt_misc/$R08_BINFMT_NAME" ]; }

r08_i386_register_qemu() {
  local qemu=/usr/bin/qemu-i386-static
  if [ ! -x "$qemu" ]; then
    r08_log "this kernel does not run 32-bit programs; install qemu-user-static so Wine can run under qemu-i386"
    return 1
  fi
  if [ "$(id -u)" != 0 ]; then
    r08_log "this kernel does not run 32-bit programs; registering qemu-i386 with binfmt_misc needs root"
    return 1
  fi
  if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || return 1
  fi
  # i386 ELF executables and shared objects (e_machine 3); F: qemu is opened now, once.
  printf '%s' ":$R08_BINFMT_NAME:M::"'\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'":$qemu:F" \
    >/proc/sys/fs/binfmt_misc/register || return 1
  r08_log "32-bit programs run under $qemu on this machine (binfmt_misc entry $R08_BINFMT_NAME)"
}

# Source of the library preloaded into emulated processes. It uses no headers: the machine has
# an i386 C library to run against but need not have i386 development files.
r08_qemu_fix_source() {
  cat <<'EOF'
/* Preloaded into i386 programs run under qemu-user: MAP_FIXED_NOREPLACE semantics for mmap,
   and trap numbers in fault signal contexts, as an i386 kernel gives them. */
#define MAP_FIXED_NOREPLACE_ 0x100000
#define EEXIST_ 17
#define EINVAL_ 22
extern int *__errno_location(void);
extern void *dlsym(void *, const char *);

long r08_syscall6(long nr, long a, long b, long c, long d, long e, long f) __attribute__((visibility("hidden")));
__asm__(".text\n.globl r08_syscall6\n.hidden r08_syscall6\n.type r08_syscall6,@function\nr08_syscall6:\n"
        "push %ebp\npush %edi\npush %esi\npush %ebx\n"
        "mov 20(%esp),%eax\nmov 24(%esp),%ebx\nmov 28(%esp),%ecx\nmov 32(%esp),%edx\n"
        "mov 36(%esp),%esi\nmov 40(%esp),%edi\nmov 44(%esp),%ebp\n"
        "int $0x80\npop %ebx\npop %esi\npop %edi\npop %ebp\nret\n");

static void *map(void *addr, unsigned long len, int prot, int flags, int fd, unsigned long long off)
{
    long r;
    if (off & 4095) { *__errno_location() = EINVAL_; return (void *)-1; }
    r = r08_syscall6(192 /* mmap2 */, (long)addr, (long)len, prot, flags, fd, (long)(off >> 12));
    if ((unsigned long)r > (unsigned long)-4096) { *__errno_location() = (int)-r; return (void *)-1; }
    if ((flags & MAP_FIXED_NOREPLACE_) && (void *)r != addr) {
        r08_syscall6(91 /* munmap */, r, (long)len, 0, 0, 0, 0);
        *__errno_location() = EEXIST_;
        return (void *)-1;
    }
    return (void *)r;
}
void *mmap(void *addr, unsigned long len, int prot, int flags, int fd, long off)
{ return map(addr, len, prot, flags, fd, (unsigned long long)(unsigned long)off); }
void *mmap64(void *addr, unsigned long len, int prot, int flags, int fd, long long off)
{ return map(addr, len, prot, flags, fd, (unsigned long long)off); }

/* i386 ucontext_t: gregs start at byte 20; REG_TRAPNO is gregs[12]. siginfo: si_code at int 2. */
typedef void (*handler_t)(int, void *, void *);
struct ksigaction { handler_t handler; unsigned char mask[128]; int flags; void *restorer; };
static handler_t saved[65];
static int trap_of(int sig, int code)
{
    switch (sig) {
    case 11: return code == 0x80 ? 13 : 14;            /* SIGSEGV: protection or page fault */
    case 7: return 17;                                 /* SIGBUS: alignment check */
    case 4: return 6;                                  /* SIGILL: invalid opcode */
    case 8: return code == 1 ? 0 : code == 2 ? 4 : 16; /* SIGFPE: divide, overflow, x87 */
    case 5: return code == 2 ? 1 : 3;                  /* SIGTRAP: single step, breakpoint */
    }
    return -1;
}
static void fault(int sig, void *info, void *context)
{
    int *gregs = (int *)((char *)context + 20);
    if (gregs[12] == -1) gregs[12] = trap_of(sig, ((int *)info)[2]);
    saved[sig](sig, info, context);
}
int sigaction(int sig, const struct ksigaction *act, struct ksigaction *old)
{
    static int (*real)(int, const struct ksigaction *, struct ksigaction *);
    struct ksigaction copy;
    handler_t previous;
    int r;
    if (!real) real = (int (*)(int, const struct ksigaction *, struct ksigaction *))dlsym((void *)-1, "sigaction");
    if (!act || !(act->flags & 4 /* SA_SIGINFO */) || !(sig == 11 || sig == 7 || sig == 4 || sig == 8 || sig == 5))
        return real(sig, act, old);
    copy = *act;
    previous = saved[sig];
    saved[sig] = act->handler;
    copy.handler = fault;
    r = real(sig, &copy, old);
    if (old && old->handler == fault) old->handler = previous;
    return r;
}
EOF
}

# Builds the preload library once per source version and points qemu's guests at it. LD_PRELOAD
# names it through $LIB, so the 64-bit programs that Wine starts (its shell scripts) find an
# empty library of their own instead of complaining about the i386 one.
r08_qemu_fix_prepare() {
  local cache=${R08_CACHE:-$HOME/.cache/r08} hash dir
  hash=$(r08_qemu_fix_source | sha256sum | cut -c1-16)
  dir="$cache/qemu-i386-fix-$hash"
  if [ ! -f "$dir/lib/i386-linux-gnu/r08-qemu-fix.so" ] || [ ! -f "$dir/lib/x86_64-linux-gnu/r08-qemu-fix.so" ]; then
    local build
    build=$(mktemp -d) || return 1
    mkdir -p "$build/lib/i386-linux-gnu" "$build/lib/x86_64-linux-gnu"
    r08_qemu_fix_source >"$build/fix.c"
    printf '/* nothing: 64-bit programs need no fix */\n' >"$build/empty.c"
    if ! { gcc -m32 -O2 -fPIC -fno-stack-protector -c "$build/fix.c" -o "$build/fix.o" &&
      ld -m elf_i386 -shared "$build/fix.o" -o "$build/lib/i386-linux-gnu/r08-qemu-fix.so" &&
      gcc -shared -nostdlib "$build/empty.c" -o "$build/lib/x86_64-linux-gnu/r08-qemu-fix.so"; }; then
      r08_log "could not build the qemu-i386 preload library (needs gcc and binutils)"
      rm -rf "$build"
      return 1
    fi
    mkdir -p "$cache"
    rm -rf "$dir"
    mv "$build" "$dir" 2>/dev/null || rm -rf "$build"  # a concurrent run may have won
    chmod 755 "$dir" 2>/dev/null || true
  fi
  export QEMU_SET_ENV="LD_PRELOAD=$dir/\$LIB/r08-qemu-fix.so"
}

# Sets R08_I386_EMULATED=1 when Wine runs under qemu-i386.
r08_i386_prepare() {
  R08_I386_EMULATED=0
  if ! r08_i386_emulated; then
    if /usr/lib/wine/wine --version >/dev/null 2>&1; then
      return 0  # the kernel runs them itself
    fi
    r08_i386_register_qemu || return 1
  fi
  R08_I386_EMULATED=1
  # qemu writes a guest core file into the current folder for each crashing process.
  ulimit -c 0
  r08_qemu_fix_prepare
}

# ---- locale ------------------------------------------------------------------------------------

r08_has_pt_br() { locale -a 2>/dev/null | grep -qix 'pt_BR\.utf-\?8'; }

# Wine takes the user locale (dates dd/mm/yyyy, "Sim"/"Não") from LC_ALL.
r08_locale_prepare() {
  if ! r08_has_pt_br && [ "$(id -u)" = 0 ] && [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null; then
    if grep -q '^# *pt_BR\.UTF-8' /etc/locale.gen; then
      sed -i 's/^# *pt_BR.UTF-8/pt_BR.UTF-8/' /etc/locale.gen
    elif ! grep -q '^pt_BR\.UTF-8' /etc/locale.gen; then
      echo 'pt_BR.UTF-8 UTF-8' >>/etc/locale.gen
    fi
    locale-gen >/dev/null 2>&1 || r08_log "locale-gen failed; continuing without pt_BR.UTF-8"
  fi
  if r08_has_pt_br; then
    export LC_ALL=pt_BR.UTF-8
  fi
}

# ---- the prefix --------------------------------------------------------------------------------

R08_PREFIX_MARKER=.r08-prefix-complete

r08_windows_path() {  # absolute Linux path -> the same file through Wine's drive Z:
  local path=$1
  printf 'Z:%s' "${path//\//\\}"
}

# Runs one Wine command of the prefix set-up and waits for the wineserver to finish, both with a
# time limit: under emulation a crashed service can leave wineboot or the server waiting forever.
r08_wine_setup_step() {  # $1: seconds, then the command
  local seconds=$1
  shift
  timeout "$seconds" env -u DISPLAY "$@" >>"$WINEPREFIX.log" 2>&1 &&
    timeout 120 wineserver -w >>"$WINEPREFIX.log" 2>&1
}

# One attempt at creating $WINEPREFIX from nothing.
r08_wine_build_prefix_once() {
  local fonts reg
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  r08_wine_setup_step 180 wineboot -i || { r08_log "wineboot failed or did not finish"; return 1; }
  # Debian's Wine does not look in /usr/share/wine/fonts; without these, caption buttons show letters.
  fonts="$WINEPREFIX/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  cp /usr/share/wine/fonts/*.ttf "$fonts/" || return 1
  # Arial, Times New Roman and Courier New answer as themselves with Liberation metrics; a
  # virtual desktop gives windows frames without a window manager and keeps wine's exit code.
  reg="$WINEPREFIX/drive_c/r08-settings.reg"
  printf '%s\r\n' 'REGEDIT4' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"Arial"="Liberation Sans"' '"Times New Roman"="Liberation Serif"' '"Courier New"="Liberation Mono"' '' >"$reg"
  if [ "$R08_I386_EMULATED" != 1 ]; then
    printf '%s\r\n' '[HKEY_CURRENT_USER\Software\Wine\Explorer]' '"Desktop"="Default"' '' \
      '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]' '"Default"="1280x1024"' '' >>"$reg"
  fi
  r08_wine_setup_step 120 wine regedit /S 'C:\r08-settings.reg' || { r08_log "importing the registry settings failed"; return 1; }
  rm -f "$reg"
  if ! grep -q '"Arial"="Liberation Sans"' "$WINEPREFIX/user.reg" ||
    { [ "$R08_I386_EMULATED" != 1 ] && ! grep -q '"Default"="1280x1024"' "$WINEPREFIX/user.reg"; }; then
    r08_log "the registry settings are missing from $WINEPREFIX/user.reg"
    return 1
  fi
  date -u '+%Y-%m-%dT%H:%M:%SZ' >"$WINEPREFIX/$R08_PREFIX_MARKER"
}

# Creates $WINEPREFIX from nothing (a second attempt after a failed or stuck one); the marker
# file is written last, only when all went well.
r08_wine_build_prefix() {
  local attempt
  : >"$WINEPREFIX.log"
  for attempt in 1 2; do
    r08_log "creating the Wine prefix $WINEPREFIX (once per machine; log in $WINEPREFIX.log)"
    echo "== attempt $attempt" >>"$WINEPREFIX.log"
    if r08_wine_build_prefix_once; then
      return 0
    fi
    wineserver -k >/dev/null 2>&1 || true
  done
  r08_log "could not create the Wine prefix; its log:"
  cat "$WINEPREFIX.log" >&2
  return 1
}

# Exports WINEPREFIX (cached under ${R08_CACHE:-~/.cache/r08}/wine-<version>, with "-qemu"
# appended under emulation), WINEARCH,
# WINEDEBUG, WINEDLLOVERRIDES and, when the locale exists, LC_ALL=pt_BR.UTF-8; builds the prefix
# when it is missing or was left incomplete.
r08_wine_prepare() {
  local cache=${R08_CACHE:-$HOME/.cache/r08} version status=0
  command -v wine >/dev/null || { r08_log "wine is not installed"; return 1; }
  r08_i386_prepare || return 1
  r08_locale_prepare
  version=$(wine --version 2>/dev/null) || { r08_log "wine does not start"; return 1; }
  version=$(printf '%s' "${version#wine-}" | tr -cs 'A-Za-z0-9.' '-')
  version=${version%-}
  if [ "$R08_I386_EMULATED" = 1 ]; then
    version="$version-qemu"
  fi
  export WINEPREFIX="$cache/wine-$version"
  export WINEARCH=win32
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  if [ "$R08_I386_EMULATED" = 1 ]; then
    WINEDLLOVERRIDES="$WINEDLLOVERRIDES;mountmgr.sys,winebus.sys="
  fi
  mkdir -p "$cache" || return 1
  # One builder at a time; the others wait and then find the marker.
  (
    flock 9 || exit 1
    [ -f "$WINEPREFIX/$R08_PREFIX_MARKER" ] || r08_wine_build_prefix
  ) 9>"$cache/wine-$version.lock" || status=$?
  return "$status"
}

# ---- the display -------------------------------------------------------------------------------

# Starts Xvfb on a free display number (unix socket only), waits until it answers and exports
# DISPLAY. The PID is kept in R08_XVFB_PID for r08_wine_stop.
r08_display_start() {
  local n
  for n in $(seq 90 189); do
    if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then
      continue
    fi
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    R08_XVFB_PID=$!
    for _ in $(seq 1 200); do
      kill -0 "$R08_XVFB_PID" 2>/dev/null || break  # lost :$n to another server: next number
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
    kill "$R08_XVFB_PID" 2>/dev/null || true
    wait "$R08_XVFB_PID" 2>/dev/null || true
    R08_XVFB_PID=
  done
  r08_log "could not start Xvfb on any display from :90 to :189"
  return 1
}

# Ends the Wine processes of the prefix, then the Xvfb this shell started. Safe to call twice.
r08_wine_stop() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  if [ -n "${R08_XVFB_PID:-}" ]; then
    kill "$R08_XVFB_PID" 2>/dev/null || true
    wait "$R08_XVFB_PID" 2>/dev/null || true
    R08_XVFB_PID=
  fi
  return 0
}
