#!/usr/bin/env bash
# Installs a Marvoli installer silently into a fresh Wine prefix, checks what it
# put where, uninstalls it silently and checks that nothing of it is left: the
# files of the prefix's drive and its registry are compared with a snapshot
# taken before the installation.
#   installer_round_trip.sh INSTALLER.exe
set -euo pipefail
installer=$(realpath "$1")
prefix=$(mktemp -d "${TMPDIR:-/tmp}/marvoli-installer-XXXXXX")
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$prefix"' EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
fail() { echo "installer_round_trip: $*" >&2; exit 1; }
# wine's 64-bit loader, which hands a 32-bit installer on to the 32-bit one
# (Debian's `wine` picks the 32-bit loader first, which fails for every program
# where 32-bit programs cannot start).
wine() { "$(command -v wine64 || echo /usr/lib/wine/wine64)" "$@"; }

wine wineboot -i >/dev/null 2>&1
wineserver -w
user_dir=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n1)
install_dir="$user_dir/AppData/Local/Programs/Marvoli"
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Marvoli/Marvoli.lnk"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Marvoli'

# Wine keeps its own logs and caches in the prefix; the installer writes none of these.
snapshot() {
  (cd "$prefix/drive_c" && find . \( -type f -o -type d \) ! -path './windows/*' ! -path '*/Temp/*' | sort)
}
snapshot >"$prefix/before"

wine "$installer" /S
wineserver -w
for file in marvoli.exe update.exe marvoli.conf uninstall.exe; do
  [[ -f $install_dir/$file ]] || fail "no $file in $install_dir"
done
[[ -f $shortcut ]] || fail "no Start-menu entry at $shortcut"
wine reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 || fail "no uninstall entry $uninstall_key"
echo "installer_round_trip: installed into ${install_dir#"$prefix"/}"

# The uninstaller runs from a copy of itself: wait for every process of the prefix.
wine "$install_dir/uninstall.exe" /S
wineserver -w
for ((i = 0; i < 50; i++)); do [[ -d $install_dir ]] || break; sleep 0.2; done
snapshot >"$prefix/after"
if ! diff -u "$prefix/before" "$prefix/after"; then
  fail "the uninstaller left the files above"
fi
if wine reg query "$uninstall_key" >/dev/null 2>&1; then
  fail "the uninstall entry $uninstall_key is still there"
fi
echo "installer_round_trip: uninstalled; nothing left"
