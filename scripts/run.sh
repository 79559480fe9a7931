#!/usr/bin/env bash
# Sets up, builds and runs the client. (The client window arrives with the next change.)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
echo "run: build finished; the client window comes next."
