#!/usr/bin/env bash
# Installs every Debian package the project needs (the Windows build's too with
# the argument `windows`). Safe to run again: packages
# already present are left alone and nothing is fetched when all are there.
set -euo pipefail

packages=(
  # build tools
  build-essential cmake ninja-build pkg-config
  # unpacks the Debian source packages of the libraries built here (cmake/third_party.cmake)
  dpkg-dev
  # libraries
  libcurl4-openssl-dev libpng-dev zlib1g-dev libpcre2-dev libunicorn-dev liblzma-dev
  libfltk1.3-dev libcpp-httplib-dev libssl-dev libqrencode-dev libzbar-dev
  gcc-mingw-w64-i686 binutils-mingw-w64-i686
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  # real windows and servers on this machine
  xvfb xdotool x11-apps zbar-tools imagemagick fonts-wqy-microhei wrk curl openssl
  # on-screen benchmarks: clicks injected with XTest (bench/client)
  libxtst-dev
  # the Windows installers (packaging/)
  nsis
  # the format check (scripts/check_format.sh)
  clang-format
  # fuzzing (fuzz/run_fuzz.sh): libFuzzer and the sanitizer runtimes, the literal rewriter
  clang libclang-rt-14-dev python3
)

# `setup.sh windows`: also what the Windows build and its tests need
# (scripts/test-windows.sh): the mingw-w64 compilers with posix threads, zlib
# for mingw, the autotools for libsodium's build, wine, NSIS and zip.
if [[ ${1:-} == windows ]]; then
  packages+=(
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix gcc-mingw-w64-x86-64-posix gcc-mingw-w64-i686-posix
    binutils-mingw-w64-x86-64 libz-mingw-w64-dev autoconf automake libtool
    wine wine64 nsis zip unzip
  )
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
echo "setup: installing ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
