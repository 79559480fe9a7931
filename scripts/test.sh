#!/usr/bin/env bash
# Sets up, checks the formatting, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test: the Linux build's, then the
# Windows builds' (x86-64 under wine; i686 built and checked).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check_format.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARVOLI_SANITIZE=ON -DMARVOLI_BENCH=OFF
cmake --build build-test
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir build-test --output-on-failure -j "$(nproc)"

# The Windows builds and their tests under wine (scripts/test-windows.sh);
# MARVOLI_LINUX_ONLY=1 stops here.
if [[ ${MARVOLI_LINUX_ONLY:-0} != 1 ]]; then
  MARVOLI_LINUX_BUILD=build-test bash scripts/test-windows.sh
fi
