#!/usr/bin/env bash
# Runs a Windows program under wine: CTest's emulator for the x86-64 Windows
# build (cmake/toolchains/x86_64-w64-mingw32.cmake) and the scripts' launcher.
# The wine prefix is $WINEPREFIX, or one of the project's own under the user's
# cache folder, made on first use; wine's debug output is off unless WINEDEBUG
# says otherwise. The program's exit status is this script's.
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/marvoli-wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installers at the prefix's first start: nothing here needs them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=$(command -v wine64 || true)
[[ -n $wine ]] || wine=/usr/lib/wine/wine64
exec "$wine" "$@"
