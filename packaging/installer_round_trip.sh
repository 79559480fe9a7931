#!/usr/bin/env bash
# Installs a Marvoli installer silently into a fresh Wine prefix and checks what
# it put where and its uninstall entry; runs it as a user would over a running
# client (it asks to close it: Cancel, Retry, then the finish page starts the
# client); installs it silently over the running client and updater, which it
# must end and replace, and beside a client of another folder, which it must
# leave running; runs the uninstaller as a user over the running client
# (it asks; Cancel keeps everything) and then silently, and checks that nothing
# of it is left: the files of the prefix's drive and its registry are compared
# with a snapshot taken before the installation. The programs' windows go to an
# X server of the script's own.
#   installer_round_trip.sh INSTALLER.exe   (named marvoli-<version>-<system>-setup.exe)
set -euo pipefail
if [[ -z ${MARVOLI_ROUND_TRIP_DISPLAY:-} ]]; then
  exec env MARVOLI_ROUND_TRIP_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" "$@"
fi
installer=$(realpath "$1")
version=$(basename "$installer" | sed -E 's/^marvoli-([^-]+)-.*/\1/')
prefix=$(mktemp -d "${TMPDIR:-/tmp}/marvoli-installer-XXXXXX")
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$prefix"' EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
fail() { echo "installer_round_trip: $*" >&2; exit 1; }
# wine's 64-bit loader, which hands a 32-bit installer on to the 32-bit one
# (Debian's `wine` picks the 32-bit loader first, which fails for every program
# where 32-bit programs cannot start).
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
# How long a window or a program may take to come or go: wine on a small
# machine busy with the test suites beside it can take over a minute.
window_wait=300
# Programs started in the background go through "$wine64" itself, so that $! is
# the program's own process (a function's would be a subshell that a kill ends
# without ending the program).
wine() { "$wine64" "$@"; }

wine wineboot -i >/dev/null 2>&1
wineserver -w
# A program that crashes ends at once instead of waiting in wine's crash
# dialog: what is checked here is the installer.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
user_dir=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n1)
install_dir="$user_dir/AppData/Local/Programs/Marvoli"
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Marvoli/Marvoli.lnk"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Marvoli'

# Wine keeps its own logs and caches in the prefix; the installer writes none of these.
# Wine's Internet cache keeps its folders and index once the client has made a
# request; what the client left cached would be a file in those folders, which
# does count.
snapshot() {
  (cd "$prefix/drive_c" && find . \( -type f -o -type d \) ! -path './windows/*' ! -path '*/Temp/*' \
    ! \( -type d -path '*/INetCache/*' \) ! -path '*/INetCache/Content.IE5/index.dat' | sort)
}
snapshot >"$prefix/before"

wine "$installer" /S
wineserver -w
for file in marvoli.exe update.exe marvoli.conf uninstall.exe; do
  [[ -f $install_dir/$file ]] || fail "no $file in $install_dir"
done
[[ -f $shortcut ]] || fail "no Start-menu entry at $shortcut"
wine reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 || fail "no uninstall entry $uninstall_key"
entry=$(wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r')
value_of() { sed -nE "s/^ *$1 +REG_[A-Z_]+ +//p" <<<"$entry"; }
[[ $(value_of DisplayIcon) == *'\Marvoli\marvoli.exe,0' ]] || fail "DisplayIcon is '$(value_of DisplayIcon)'"
[[ $(value_of Publisher) == Pellik ]] || fail "Publisher is '$(value_of Publisher)'"
[[ $(value_of DisplayVersion) == "$version" ]] || fail "DisplayVersion is '$(value_of DisplayVersion)', not $version"
[[ $(($(value_of VersionMajor))).$(($(value_of VersionMinor))) == "$((10#${version%%.*})).$((10#${version#*.}))" ]] ||
  fail "VersionMajor and VersionMinor do not say $version"
# In KiB: the two programs alone are more than a MiB.
(($(value_of EstimatedSize) > 1024)) || fail "EstimatedSize is '$(value_of EstimatedSize)'"
echo "installer_round_trip: installed into ${install_dir#"$prefix"/}"

# Starts an installed program (app-init answers nothing: it stays on its
# window and message box) and waits for its window.
started=()
start_program() {
  MARVOLI_APP_INIT_URL=http://127.0.0.1:1/ "$wine64" "$install_dir/$1" >/dev/null 2>&1 &
  started+=($!)
  timeout "$window_wait" xdotool search --sync --name "$2" >/dev/null || fail "$1 showed no window \"$2\""
}
# Fails unless every program started here has ended (a process that has ended
# but is not yet reaped is a zombie), and no window of the programs is left
# (the finish page starts a client of its own).
all_ended() {
  local pid
  for pid in "${started[@]}"; do
    [[ ! -e /proc/$pid || $(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null) == Z ]] || fail "$1: process $pid still runs"
  done
  started=()
  timeout "$window_wait" bash -c 'while xdotool search --name "^(Marvoli - |在线更新)" >/dev/null; do sleep 0.1; done' ||
    fail "$1: a window of the client or the updater is still open"
}

# xdotool's key sends to the window itself; on a server without a window manager
# it complains about the input focus, harmlessly. Wine hands a key to the active
# window only, and a window that the running client opens later (its message
# box, which a slow machine shows after the wizard) takes that from the wizard:
# a click on the window's blank corner makes it the active one first, as the
# user's click would.
press() {
  xdotool mousemove --window "$1" 4 4 click 1 2>/dev/null
  xdotool key --window "$1" "$2" 2>/dev/null
}
# Waits at most a minute for a process started here to end; its status is then $status.
wait_end() {
  timeout "$window_wait" tail --pid="$1" -f /dev/null || fail "$2 did not end"
  status=0
  wait "$1" || status=$?
}
# Presses `key` on the wizard `1` until a window named like `3` comes, and prints
# it: on a busy machine a wizard may be shown before it takes keys, and a key
# sent then is lost. Empty when none came within the bound.
press_until() {
  local found=""
  for ((i = 0; i < window_wait / 2; i++)); do
    press "$1" "$2"
    found=$(timeout 2 xdotool search --sync --name "$3" 2>/dev/null | head -n1) || true
    [[ -n $found ]] && break
  done
  echo "$found"
}
# Presses `key` on the box `1` until the box has gone: a key sent before a busy
# machine's box takes keys is lost. False when it stayed within the bound.
press_while_shown() {
  for ((i = 0; i < window_wait / 2; i++)); do
    press "$1" "$2"
    timeout 2 bash -c "while xdotool getwindowname $1 >/dev/null 2>&1; do sleep 0.1; done" && return 0
  done
  return 1
}
replaced() { [[ $(stat -c %Y "$install_dir/$1") -gt $(date -d 2000-01-02 +%s) ]]; }

# Run by the user over the running client, the installer asks to close it:
# Cancel leaves everything as it was; Retry while it still runs asks again;
# Retry once it has ended installs, and the finish page's 运行 Marvoli starts
# the new client. The wizard's title ends in a space, its message box's does not.
touch -d 2000-01-01 "$install_dir/marvoli.exe"
start_program marvoli.exe "Marvoli - "
client=${started[0]}
ask_over_running_client() {
  "$wine64" "$installer" >/dev/null 2>&1 &
  installer_run=$!
  wizard=$(timeout "$window_wait" xdotool search --sync --name "^Marvoli $version 安装 \$" | head -n1) || true
  [[ -n $wizard ]] || fail "the installer showed no wizard"
  question=$(press_until "$wizard" Return "^Marvoli $version 安装\$")  # 安装 on the folder page
  [[ -n $question ]] || fail "the installer did not ask to close the running client"
}
ask_over_running_client
press_while_shown "$question" Escape || fail "the installer's question did not take 取消"
wait_end "$installer_run" "the installer, cancelled,"
((status == 1)) || fail "cancelling ended the installer with $status, not 1"
! replaced marvoli.exe || fail "cancelling replaced marvoli.exe"
[[ -e /proc/$client ]] || fail "cancelling ended the client"
ask_over_running_client
press_while_shown "$question" Return || fail "the installer's question did not take 重试"  # while the client still runs
asked_first=$question
for ((i = 0; i < 600; i++)); do
  question=$(xdotool search --name "^Marvoli $version 安装\$" 2>/dev/null | head -n1) || true
  [[ -n $question && $question != "$asked_first" ]] && break
  sleep 0.1
done
[[ -n $question && $question != "$asked_first" ]] || fail "Retry while the client still ran did not ask again"
kill "$client"
wait "$client" || true
started=()
press_while_shown "$question" Return || fail "the installer's question did not take 重试"
for ((i = 0; i < 300; i++)); do replaced marvoli.exe && break; sleep 0.2; done
replaced marvoli.exe || fail "retrying once the client had ended did not replace marvoli.exe"
# The finish page comes after the files: Enter is 完成 once it is there.
while [[ -e /proc/$installer_run ]] && ! xdotool search --name "^Marvoli - " >/dev/null; do
  press "$wizard" Return || true
  sleep 0.5
done
timeout "$window_wait" xdotool search --sync --name "^Marvoli - " >/dev/null || fail "the finish page did not start the client"
wait_end "$installer_run" "the installer, retried,"
((status == 0)) || fail "the installer, retried, ended with $status"
echo "installer_round_trip: run over the running client it asked to close it, then installed and started the client"

# Silently over the running programs: ended, replaced (the old files are
# marked by their date), the user's settings kept. A client of the same name
# in another folder is another installation's: it runs on.
echo "# the user's line" >>"$install_dir/marvoli.conf"
touch -d 2000-01-01 "$install_dir/marvoli.exe" "$install_dir/update.exe"
other_dir="$prefix/drive_c/Other Marvoli"
mkdir -p "$other_dir"
cp "$install_dir/marvoli.exe" "$other_dir/"
MARVOLI_APP_INIT_URL=http://127.0.0.1:1/ "$wine64" "$other_dir/marvoli.exe" >/dev/null 2>&1 &
other_client=$!
timeout "$window_wait" bash -c 'until (($(xdotool search --name "^Marvoli - " | wc -l) >= 2)); do sleep 0.1; done' ||
  fail "the client of another folder showed no window"
start_program update.exe "在线更新"
wine "$installer" /S || fail "the installation over the running programs failed ($?)"
[[ -e /proc/$other_client && $(cut -d' ' -f3 "/proc/$other_client/stat" 2>/dev/null) != Z ]] ||
  fail "the installation ended the client of another folder"
kill "$other_client"
wait "$other_client" || true
all_ended "the installation over the running programs"
for file in marvoli.exe update.exe; do
  replaced "$file" || fail "the old $file was left in place"
done
grep -q "^# the user's line" "$install_dir/marvoli.conf" || fail "the reinstallation overwrote marvoli.conf"
wineserver -w
rm -rf "$other_dir"
echo "installer_round_trip: installed silently over the running client and updater, which it ended and replaced," \
  "and left the client of another folder running"

# The uninstaller runs from a copy of itself: wait for every process of the prefix.
# Run by the user while the client runs, it asks too, and Cancel keeps all.
start_program marvoli.exe "Marvoli - "
wine "$install_dir/uninstall.exe"
wizard=$(timeout "$window_wait" xdotool search --sync --name "^Marvoli $version 卸载 \$" | head -n1) || true
[[ -n $wizard ]] || fail "the uninstaller showed no wizard"
question=$(press_until "$wizard" Return "^Marvoli $version 卸载\$")  # 卸载 on the confirmation page
[[ -n $question ]] || fail "the uninstaller did not ask to close the running client"
press_while_shown "$question" Escape || fail "the uninstaller's question did not take 取消"
timeout "$window_wait" bash -c "while xdotool search --name '^Marvoli $version 卸载' >/dev/null; do sleep 0.1; done" ||
  fail "the uninstaller, cancelled, did not end"
[[ -f $install_dir/marvoli.exe ]] || fail "the cancelled uninstallation removed marvoli.exe"
wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the cancelled uninstallation removed the uninstall entry"
[[ -e /proc/${started[0]} ]] || fail "the cancelled uninstallation ended the client"
wine "$install_dir/uninstall.exe" /S
wineserver -w
all_ended "the uninstallation"
for ((i = 0; i < 50; i++)); do [[ -d $install_dir ]] || break; sleep 0.2; done
snapshot >"$prefix/after"
if ! diff -u "$prefix/before" "$prefix/after"; then
  fail "the uninstaller left the files above"
fi
if wine reg query "$uninstall_key" >/dev/null 2>&1; then
  fail "the uninstall entry $uninstall_key is still there"
fi
echo "installer_round_trip: uninstalled while the client ran (asked, it was cancelled first); nothing left"
