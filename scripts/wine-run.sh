#!/usr/bin/env bash
# Runs a Windows program under wine: CTest's emulator for the tests of both
# Windows builds (cmake/toolchains/), the scripts' and the on-screen tests'
# launcher. The wine prefix is $WINEPREFIX, or one of the project's own under
# the user's cache folder; wine's debug output is off unless WINEDEBUG says
# otherwise. The program's exit status is this script's.
#
# Always through wine's 64-bit loader, which hands a 32-bit program on to the
# 32-bit one (Debian's `wine` would pick the 32-bit loader first, and that one
# fails for every program on a kernel without IA32 emulation). On such a kernel
# (scripts/ia32_probe.sh) a 32-bit program is refused with the reason and
# status 126: wine would print nothing there and answer 0.
#
# A prefix is made ready once, under a lock (tests start in parallel): wine's
# own files, then the faces wine's dialogs use (message boxes: Tahoma and
# "MS Shell Dlg") linked to a Chinese font, as a Chinese Windows has them, so
# that the program's Chinese texts show in its message boxes.
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/marvoli-wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installers at the prefix's first start: nothing here needs them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=$(command -v wine64 || true)
[[ -n $wine ]] || wine=/usr/lib/wine/wine64
[[ -x $wine ]] || { echo "wine-run: no 64-bit wine loader (wine64; scripts/setup.sh windows installs it)" >&2; exit 126; }

# The machine a PE file is built for (its COFF header's): 014c for i386.
pe_machine() {
  local offset
  [[ -f $1 && $(head -c 2 "$1") == MZ ]] || return 0
  offset=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
  od -An -t x2 -j $((offset + 4)) -N 2 "$1" | tr -d ' '
}
if [[ $(pe_machine "${1:-}") == 014c ]] && ! why=$(bash "$(dirname "$0")/ia32_probe.sh" --wine); then
  echo "wine-run: cannot start the 32-bit program $1: $why" >&2
  exit 126
fi

chinese_font="wqy-microhei.ttc,WenQuanYi Micro Hei"  # fonts-wqy-microhei (scripts/setup.sh)
ready_mark=$WINEPREFIX/.marvoli-ready
if [[ ! -e $ready_mark ]]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [[ ! -e $ready_mark ]]; then
    "$wine" wineboot --init >/dev/null 2>&1 || true
    for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif"; do
      "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
        /v "$face" /t REG_MULTI_SZ /d "$chinese_font" /f >/dev/null 2>&1 ||
        echo "wine-run: could not link $face to $chinese_font in $WINEPREFIX" >&2
    done
    touch "$ready_mark"
  fi
  exec 9>&-
fi
# A program that crashes ends at once, with wine's report on stderr, instead of
# waiting in wine's crash dialog (the updater's tests run crashing builds).
crash_mark=$WINEPREFIX/.marvoli-no-crash-dialog
if [[ ! -e $crash_mark ]]; then
  "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 &&
    touch "$crash_mark"
fi
exec "$wine" "$@"
