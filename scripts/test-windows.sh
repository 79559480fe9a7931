#!/usr/bin/env bash
# Sets up and builds the Windows programs for i686 and x86-64 with mingw-w64
# (their build tools from the Linux build: building never needs wine), checks
# that every .exe imports only system DLLs, and runs for each target, under
# wine on a private Xvfb display:
# - its CTest suite;
# - the round trip of its installer (install, check, uninstall);
# - the Linux build's on-screen tests against its client.
# The i686 programs run where the kernel starts 32-bit programs and wine32:i386
# is installed (scripts/setup.sh windows installs it where it can); elsewhere
# one line says that the i686 runs are skipped and why, and the summary counts
# them as skipped (scripts/windows_targets.sh; MARVOLI_SIMULATE_NO_IA32=1 acts
# out such a kernel). Each phase's time is printed, and a summary at the end.
#
# The first configure of each build folder builds Debian's PCRE2, libpng,
# libsodium and xz-utils source packages with the build's toolchain, or takes
# them from the machine's cache (cmake/windows_libraries.cmake). Tests that
# need the service simulator start the Linux build's marvoli-sim on loopback.
set -euo pipefail
cd "$(dirname "$0")/.."
trap 'echo "test-windows: stopped: \"$BASH_COMMAND\" failed (line $LINENO)" >&2' ERR
record_name=test-windows
source scripts/test_record.sh
source scripts/windows_targets.sh

bash scripts/setup.sh windows
phase "setup of the Windows packages"

# The Linux build whose simulator the Windows tests talk to, whose build tools
# make the Windows builds' data (cmake/build_tools.cmake) and whose on-screen
# tests also drive the Windows clients (below): the Linux test build when
# there is one (scripts/test.sh), else a plain build.
linux_build=${MARVOLI_LINUX_BUILD:-}
if [[ -z $linux_build ]]; then
  if [[ -f build-test/CMakeCache.txt ]]; then linux_build=build-test; else linux_build=build; fi
fi
[[ -f $linux_build/CMakeCache.txt ]] || cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$linux_build" -j "$cpus" --target marvoli-sim embed_bytes pack_skin make_start_picture \
  client_window_on_screen_test client_qr_on_screen_test skin_on_screen_test
sim=$(pwd)/$linux_build/sim/marvoli-sim
phase "the Linux simulator and build tools"

choose_running_targets

for target in "${windows_targets[@]}"; do
  read -r triple folder _ <<<"$target"
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$triple.cmake -DMARVOLI_LINUX_SIM="$sim" \
    -DMARVOLI_HOST_TOOLS_DIR="$(pwd)/$linux_build"
  phase "configuring $folder"
  cmake --build "$folder" -j "$cpus"
  phase "building $folder"
  bash scripts/check_windows_imports.sh "$triple" "$folder"
done

# Windows of the tests need an X display: a private Xvfb, there before wine's
# first process, which picks the display driver for the whole prefix.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"${TMPDIR:-/tmp}/marvoli-test-windows-display.$$" \
  >/dev/null 2>&1 &
xvfb=$!
WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/marvoli-wine}
export WINEPREFIX
end_display() {
  wineserver -k 2>/dev/null || true
  WINEPREFIX=$WINEPREFIX-on-screen wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -f "${TMPDIR:-/tmp}/marvoli-test-windows-display.$$"
}
trap end_display EXIT
for _ in $(seq 100); do
  [[ -s ${TMPDIR:-/tmp}/marvoli-test-windows-display.$$ ]] && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 "${TMPDIR:-/tmp}/marvoli-test-windows-display.$$")"

# One wine server for the whole run, and wine's desktop process, both started
# here with their output elsewhere: started by a test instead, they would hold
# that test's output pipe open, and CTest would wait for it until the end of
# the run. The prefix is made ready before tests start in parallel.
start_wine() {
  wineserver -k 2>/dev/null || true
  # The server needs the prefix's folder; wine fills a new one at its first start.
  mkdir -p "$WINEPREFIX"
  wineserver -p >/dev/null 2>&1 || { echo "test-windows: wine's server does not start for $WINEPREFIX" >&2; exit 1; }
  bash scripts/wine-run.sh wineboot --init >/dev/null 2>&1 || true
  bash scripts/wine-run.sh explorer.exe /desktop >/dev/null 2>&1 &
}
start_wine
phase "starting the wine server and desktop"

# Beside the CTest suites, since all of these mostly wait (for wine, the
# simulator, the display), two chains run in the background, their output kept
# until they end:
# - the installer round trips, each in a wine prefix of its own (run here, not
#   through CTest, whose runs in one build folder at the same time would write
#   the same lists of tests);
# - the Linux build's on-screen tests, driving each Windows client under wine
#   instead of the Linux one: the window, page switching, the skin against
#   MARVOLI_NO_SKIN=1, a QR code on each service page read back by zbar. Each
#   test starts an Xvfb of its own, so they run one at a time, in a prefix
#   apart from the suites' (whose server keeps this script's display).
side=$(mktemp -d "${TMPDIR:-/tmp}/marvoli-test-windows-XXXXXX")
(
  for target in "${running_targets[@]}"; do
    read -r _ folder name <<<"$target"
    installer=$(find "$folder/packages" -maxdepth 1 -iname '*-setup.exe' | head -n1)
    run_command "$name ${windows_runs[1]}" bash packaging/installer_round_trip.sh "$installer"
  done
) >"$side/round-trips.log" 2>&1 &
round_trips=$!
(
  export WINEPREFIX=$WINEPREFIX-on-screen
  for target in "${running_targets[@]}"; do
    read -r _ folder name <<<"$target"
    MARVOLI_WINDOWS_CLIENT=$(pwd)/$folder/client/marvoli.exe \
      run_ctest "$name ${windows_runs[2]}" "$linux_build" -R '^(ClientOnScreen|QrCodeOnScreen|SkinOnScreen)\.'
  done
) >"$side/on-screen.log" 2>&1 &
on_screen=$!

# The suites: twice as many tests at once as there are CPUs.
wine_jobs=$((2 * cpus))
for target in "${running_targets[@]}"; do
  read -r _ folder name <<<"$target"
  # One real test program must list its tests under wine before its suite runs:
  # a loader that cannot start would otherwise leave nothing to run.
  listed=$(bash scripts/wine-run.sh "$folder/tests/text/text_tests.exe" --gtest_list_tests 2>&1 | grep -c '^  ') || true
  if ((listed == 0)); then
    fail_run "$name ${windows_runs[0]}" "$folder/tests/text/text_tests.exe listed no test under wine"
    continue
  fi
  echo "test-windows: $folder/tests/text/text_tests.exe lists $listed tests under wine"
  run_ctest "$name ${windows_runs[0]}" "$folder" -j "$wine_jobs" -E '^installer_round_trip$'
  phase "the $name tests under wine"
done
wait "$round_trips" || true
cat "$side/round-trips.log"
wait "$on_screen" || true
cat "$side/on-screen.log"
rm -rf "$side"
phase "the rest of the installer round trips and the clients on screen"

status=0
record_failed && status=1
print_summary
exit "$status"
