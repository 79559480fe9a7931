#!/usr/bin/env bash
# Sets up, checks the formatting, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test: the Linux build's, then the
# Windows builds' under wine, i686 and x86-64 (scripts/test-windows.sh; the
# i686 runs only where 32-bit programs start, else reported as skipped). Each
# phase's time is printed, and at the end a summary of every run with its counts.
set -euo pipefail
cd "$(dirname "$0")/.."
trap 'echo "test: stopped: \"$BASH_COMMAND\" failed (line $LINENO)" >&2' ERR
record_name=test
source scripts/test_record.sh

bash scripts/setup.sh
phase "setup"
bash scripts/check_format.sh
phase "the format check"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARVOLI_SANITIZE=ON -DMARVOLI_BENCH=OFF
phase "configuring build-test"
cmake --build build-test -j "$cpus"
phase "building build-test"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/tests/lsan_suppressions.txt:print_suppressions=0}
# Twice as many tests at once as there are CPUs: most of them wait (for
# servers, deadlines, the display), and on 2 CPUs the suite takes 73 s so
# instead of 123 s.
run_ctest "Linux CTest" build-test -j "$((2 * cpus))"
phase "the Linux tests"

# The Windows builds and their tests under wine (scripts/test-windows.sh);
# MARVOLI_LINUX_ONLY=1 stops here.
if [[ ${MARVOLI_LINUX_ONLY:-0} != 1 ]]; then
  MARVOLI_LINUX_BUILD=build-test bash scripts/test-windows.sh || record_status=1
fi
record_failed && record_status=1
print_summary
exit "$record_status"
