#!/usr/bin/env bash
# Every test: installs what is missing, builds the native tree and the Windows module, runs the
# native tests (CTest), the fuzz targets briefly (clang's libFuzzer) and the Windows tests under
# Wine, and closes with one summary line.
set -uo pipefail
cd "$(dirname "$0")/.."

eval "$(scripts/bootstrap.sh all)" || { echo "bootstrap failed" >&2; exit 1; }
JOBS="${R08_JOBS:-2}"

step() { echo; echo "== $*"; }

step "native build"
cmake --preset native >/dev/null && cmake --build --preset native -j"$JOBS" || exit 1

step "native tests"
ctest_log="$(mktemp)"
ctest --preset native -j"$JOBS" 2>&1 | tee "$ctest_log"
ctest_rc=${PIPESTATUS[0]}
summary="$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$ctest_log" | tail -n 1)"
native_failed="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")"
native_total="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$summary")"
rm -f "$ctest_log"
[ -n "$native_total" ] || { native_total=0; native_failed=1; }

step "fuzzing (clang's libFuzzer under ASan and UBSan, a few seconds per target)"
fuzz_total=0
fuzz_failed=0
fuzz_probe="$(mktemp)"
if printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' |
    clang++ -x c++ -fsanitize=fuzzer,address -o "$fuzz_probe" - >/dev/null 2>&1; then
  if cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j"$JOBS"; then
    fuzz_log="$(mktemp)"
    ctest --preset fuzz 2>&1 | tee "$fuzz_log"
    fuzz_summary="$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$fuzz_log" | tail -n 1)"
    fuzz_failed="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$fuzz_summary")"
    fuzz_total="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$fuzz_summary")"
    rm -f "$fuzz_log"
    [ -n "$fuzz_total" ] || { fuzz_total=1; fuzz_failed=1; }
  else
    echo "the fuzz build failed"
    fuzz_total=1
    fuzz_failed=1
  fi
else
  echo "clang with libFuzzer is not available: the fuzz corpus ran only as native tests (fuzz_corpus.*)"
fi
rm -f "$fuzz_probe"

step "Windows builds (i686 module; x86-64 test build)"
cmake --preset windows >/dev/null && cmake --build --preset windows -j"$JOBS" || exit 1
cmake --preset windows64 >/dev/null && cmake --build --preset windows64 -j"$JOBS" || exit 1

step "Windows tests under Wine"
win_log="$(mktemp)"
tests/win/run-windows-tests.sh build/windows build/windows64 build/native 2>&1 | tee "$win_log"
win_rc=${PIPESTATUS[0]}
win_line="$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$win_log" | tail -n 1)"
rm -f "$win_log"
win_passed="$(sed -E 's/^([0-9]+) passed.*/\1/' <<<"$win_line")"
win_failed="$(sed -E 's/^[0-9]+ passed, ([0-9]+) failed.*/\1/' <<<"$win_line")"
[ -n "$win_line" ] || { win_passed=0; win_failed=1; }

passed=$((native_total - native_failed + fuzz_total - fuzz_failed + win_passed))
failed=$((native_failed + fuzz_failed + win_failed))
echo
echo "tests: $passed passed, $failed failed"
[ "$ctest_rc" = 0 ] && [ "$win_rc" = 0 ] && [ "$failed" = 0 ]
