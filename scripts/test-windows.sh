#!/usr/bin/env bash
# Sets up and builds the Windows programs for x86-64 and i686 with mingw-w64,
# checks that every .exe imports only system DLLs, and runs the x86-64 tests
# under wine. The i686 build is built and checked, not run: 32-bit programs
# cannot start on a kernel without 32-bit emulation.
#
# The first configure of each build folder fetches Debian's PCRE2, libpng,
# libsodium and xz-utils source packages and builds them with the build's
# toolchain (cmake/windows_libraries.cmake); later runs reuse them. Tests that
# need the service simulator start the Linux build's marvoli-sim on loopback.
set -euo pipefail
cd "$(dirname "$0")/.."

phase_started=$SECONDS
phase() {
  echo "test-windows: $1 took $((SECONDS - phase_started)) s"
  phase_started=$SECONDS
}

bash scripts/setup.sh windows
phase "setup"

# The simulator the Windows tests talk to: a Linux program, from the Linux test
# build when there is one (scripts/test.sh), else from a plain build.
linux_build=${MARVOLI_LINUX_BUILD:-}
if [[ -z $linux_build ]]; then
  if [[ -f build-test/CMakeCache.txt ]]; then linux_build=build-test; else linux_build=build; fi
fi
[[ -f $linux_build/CMakeCache.txt ]] || cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Its build tools also make the i686 build's data (cmake/build_tools.cmake).
# Its on-screen tests also drive the Windows client (below).
cmake --build "$linux_build" --target marvoli-sim embed_bytes pack_skin make_start_picture \
  client_window_on_screen_test client_qr_on_screen_test skin_on_screen_test
sim=$(pwd)/$linux_build/sim/marvoli-sim
phase "the Linux simulator"

for triple in x86_64-w64-mingw32 i686-w64-mingw32; do
  folder=build-win64
  [[ $triple == i686-* ]] && folder=build-win32
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$triple.cmake -DMARVOLI_LINUX_SIM="$sim" \
    -DMARVOLI_HOST_TOOLS_DIR="$(pwd)/$linux_build"
  phase "configuring $folder"
  cmake --build "$folder"
  phase "building $folder"
  bash scripts/check_windows_imports.sh "$triple" "$folder"
done

# Windows of the tests need an X display: a private Xvfb, there before wine's
# first process, which picks the display driver for the whole prefix.
display_number=$((90 + RANDOM % 100))
while [[ -e /tmp/.X11-unix/X$display_number || -e /tmp/.X$display_number-lock ]]; do
  display_number=$((display_number + 1))
done
Xvfb ":$display_number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:$display_number
for _ in $(seq 50); do
  [[ -e /tmp/.X11-unix/X$display_number ]] && break
  sleep 0.1
done

# The wine prefix is made once, before tests start in parallel; its server is
# stopped at the end so the next run starts with this run's display.
WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/marvoli-wine}
export WINEPREFIX
end_display() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap end_display EXIT
wineserver -k 2>/dev/null || true
bash scripts/wine-run.sh wineboot --init >/dev/null 2>&1 || true
phase "starting the wine prefix"

# A failed test runs once more, and its first output stays in the log: under
# parallel load wine has once ended a test program in 0.04 s without a word,
# which the same test then passed 15 times over; a test that really fails fails twice.
ctest --test-dir build-win64 --output-on-failure -j "$(nproc)" --repeat until-pass:2
phase "the x86-64 tests under wine"

# The Linux build's on-screen tests, driving the Windows client under wine
# instead of the Linux one: the window, page switching, the skin against
# MARVOLI_NO_SKIN=1, a QR code on each service page read back by zbar. Each
# starts an Xvfb of its own, so they run one at a time, after the server that
# this script's display started has stopped.
wineserver -k 2>/dev/null || true
MARVOLI_WINDOWS_CLIENT=$(pwd)/build-win64/client/marvoli.exe \
  ctest --test-dir "$linux_build" --output-on-failure -R '^(ClientOnScreen|QrCodeOnScreen|SkinOnScreen)\.'
phase "the Windows client on screen under wine"
