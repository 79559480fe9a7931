#!/usr/bin/env bash
# run-windows.sh [i686|x86-64|both]: sets up and builds the Windows programs of
# the target given (by default i686, the 32-bit programs that ship first; or
# MARVOLI_WINDOWS_TARGET) and their installer, and the Linux simulator,
# runs the installer as a user would in a Wine prefix of its own, on a private
# Xvfb display, up to its finish page, whose 运行 Marvoli starts the installed
# client under wine:
# - a walk over the three service pages, each QR code read back by zbar;
# - then the simulator announces a newer version while that client still runs:
#   update.exe, started as the client starts it, says that the program is still
#   running; once the client is closed it goes on, its bar moves while the new
#   client arrives, which replaces the installed marvoli.exe, and it reports
#   success; the new client comes up and the update is kept (its update-log
#   page says so);
# - then a broken build (it passes the trial run and crashes at start): the
#   updater undoes it, the previous marvoli.exe is back byte for byte and runs.
# Screenshots of each step go to out/windows-screenshots/ (or
# $MARVOLI_SCREENSHOTS; with `both`, a folder for each target below it).
# Everything started here is stopped on exit.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

target=${1:-${MARVOLI_WINDOWS_TARGET:-i686}}
case $target in
  both)
    shots_root=${MARVOLI_SCREENSHOTS:-$root/out/windows-screenshots}
    MARVOLI_SCREENSHOTS=$shots_root/i686 bash "$0" i686
    MARVOLI_SCREENSHOTS=$shots_root/x86-64 bash "$0" x86-64
    exit 0
    ;;
  i686) triple=i686-w64-mingw32 folder=build-win32 package_system=win32 ;;
  x86-64 | x86_64) triple=x86_64-w64-mingw32 folder=build-win64 package_system=win64 ;;
  *)
    echo "usage: $0 [i686|x86-64|both]" >&2
    exit 2
    ;;
esac

bash scripts/setup.sh windows
if [[ $triple == i686-* ]] && ! why=$(bash scripts/ia32_probe.sh --wine); then
  echo "run-windows: the i686 programs need a kernel with IA32 emulation: $why (bash scripts/run-windows.sh x86-64 runs the 64-bit ones)" >&2
  exit 1
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARVOLI_SANITIZE=OFF
# The simulator, and the Linux client only for its layout (--print-layout); the
# Windows build runs this build's build tools (cmake/build_tools.cmake).
cmake --build build --target marvoli-sim marvoli
win_options=()
[[ -n ${MARVOLI_THIRD_PARTY_DIR:-} ]] && win_options+=("-DMARVOLI_THIRD_PARTY_DIR=$MARVOLI_THIRD_PARTY_DIR")
cmake -S . -B "$folder" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$triple.cmake \
  -DMARVOLI_HOST_TOOLS_DIR="$root/build" "${win_options[@]}"
cmake --build "$folder" --target marvoli_installer
installer=$(find "$folder/packages" -maxdepth 1 -iname "*-$package_system-setup.exe" | head -n1)
[[ -n $installer ]] || { echo "run-windows: no $package_system installer in $folder/packages" >&2; exit 1; }
started_at=$SECONDS

sim=build/sim/marvoli-sim
work=$(mktemp -d)
started=()  # pids to stop on exit, newest last
export WINEPREFIX=$work/wine
wine_run() { bash "$root/scripts/wine-run.sh" "$@"; }

walk_name=run-windows
source scripts/walk_helpers.sh
stop_all() {
  wineserver -k 2>/dev/null || true
  stop_started
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# Starts the simulator with the options given and installs its settings beside
# the installed client (the CA file as a path the Windows programs can open).
sim_pid=
start_sim() {
  if [[ -n $sim_pid ]]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  : >"$work/sim.out"
  "$sim" --write-conf "$work/marvoli.conf" --state-dir "$work/sim-state" "$@" >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  started+=($sim_pid)
  wait_for_line "$work/sim.out" 30 ready || { echo "run-windows: marvoli-sim did not start" >&2; cat "$work/sim.err" >&2; exit 1; }
  sed 's|^\(ca_file *= *\)\(/.*\)$|\1Z:\2|; /^ca_file/ s|/|\\|g' "$work/marvoli.conf" >"$install_dir/marvoli.conf"
}

shots=${MARVOLI_SCREENSHOTS:-$root/out/windows-screenshots}
mkdir -p "$shots"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.err" &
started+=($!)
wait_for_line "$work/display" 20 '[0-9]' || { echo "run-windows: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
echo "run-windows: Xvfb $DISPLAY, Wine prefix $WINEPREFIX"

# Saves the screen's top left corner, or with a window id $2 that window, as $shots/$1.png.
shot() {
  local crop=900x560+0+0 X Y WIDTH HEIGHT SCREEN WINDOW
  if [[ -n ${2:-} ]]; then
    eval "$(xdotool getwindowgeometry --shell "$2")"
    crop=${WIDTH}x$HEIGHT+$X+$Y
  fi
  timeout 20 import -window root -crop "$crop" +repage "$shots/$1.png"
  echo "run-windows: saved $shots/$1.png"
}
# The first visible window of the program $1 (wine names an X window's class after the .exe).
find_window() { timeout "${2:-60}" xdotool search --sync --onlyvisible --classname "^$1\$" 2>/dev/null | head -n1; }
# Runs the command given twice a second until it succeeds, for at most $1 seconds.
wait_until() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 2; i++)); do
    "$@" && return 0
    sleep 0.5
  done
  return 1
}
# Whether the window $1 shows a blue pixel at $2,$3 (window-relative).
blue_at() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)" || return 1
  timeout 20 import -window root -crop "1x1+$((X + $2))+$((Y + $3))" +repage "$work/pixel.png" 2>/dev/null || return 1
  [[ $(convert "$work/pixel.png" -format '%[fx:(b - r > 0.15 && b - g > 0.15) ? 1 : 0]' info: 2>/dev/null) == 1 ]]
}

# The installer as a user runs it. Its wizard's title ends in a space.
version=$(basename "$installer" | sed -E 's/^marvoli-([^-]+)-.*/\1/')
wine_run "$installer" 2>>"$work/installer.err" &
installer_pid=$!
started+=($installer_pid)
wizard=$(timeout 300 xdotool search --sync --name "^Marvoli $version 安装 \$" 2>/dev/null | head -n1) || true
[[ -n $wizard ]] || { echo "run-windows: the installer showed no wizard" >&2; cat "$work/installer.err" >&2; exit 1; }
user_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n1)
install_dir="$user_dir/AppData/Local/Programs/Marvoli"
# Enter is 安装 on the folder page. A busy machine shows the wizard before it
# takes keys: the key is pressed again until the installation has begun.
installing() { [[ -d $install_dir ]] || { xdotool key --window "$wizard" Return 2>/dev/null; sleep 1.5; false; }; }
wait_until 300 installing || { echo "run-windows: the installer did not start installing" >&2; exit 1; }
# The finish page is the one with the blue picture down its left side.
wait_until 300 blue_at "$wizard" 30 300 || { echo "run-windows: the installer showed no finish page" >&2; exit 1; }
[[ -f $install_dir/marvoli.exe && -f $install_dir/update.exe ]] || { echo "run-windows: the installer did not install" >&2; exit 1; }
echo "run-windows: installed $(basename "$installer") into ${install_dir#"$WINEPREFIX"/}"
sleep 1  # the page's controls paint after its picture
shot 00-installer-finish-page "$wizard"
# The client that 完成 starts (运行 Marvoli is ticked) talks to the simulator.
start_sim
client_window() { window=$(find_window marvoli.exe 2) && [[ -n $window ]]; }
finished() { client_window || { xdotool key --window "$wizard" Return 2>/dev/null; false; }; }
wait_until 300 finished || { echo "run-windows: 完成 on the finish page started no client" >&2; exit 1; }
wait "$installer_pid" || { echo "run-windows: the installer failed" >&2; exit 1; }
echo "run-windows: window $window: $(xdotool getwindowname "$window")"

# Where the controls sit in the client area, from the client's own layout (the
# Linux build prints the same one): "name x y width height" per line. The X
# window found by its class is wine's client area.
layout=$(build/client/marvoli --print-layout)

shot 01-start
walk_service_pages

# A newer version: the same client with a few bytes more, announced as 2.03 and
# sent slowly enough to watch the bar.
new_client=$work/marvoli-2.03.exe
cp "$install_dir/marvoli.exe" "$new_client"
printf 'marvoli 2.03 build\n' >>"$new_client"
new_sha=$(sha256sum <"$new_client" | cut -d' ' -f1)
size=$(stat -c %s "$new_client")
start_sim --version 2.03 --update-file "$new_client" --update-rate $((size / 8 + 1))
echo "run-windows: marvoli-sim announces 2.03 ($size bytes at $((size / 8 + 1)) B/s)"

# update.exe starts as a client starts it on that answer, while the client from
# the walk still runs: it says that the program is still running, and goes on
# once the client has been closed.
wine_run "$install_dir/update.exe" marvoli 2>>"$work/updater.err" &
started+=($!)
updater=$(find_window update.exe 60) || true
[[ -n $updater ]] || { echo "run-windows: update.exe showed no window" >&2; cat "$work/updater.err" >&2; exit 1; }
echo "run-windows: update.exe started: window $updater"
updater_says() { [[ $(xdotool getwindowname "$updater" 2>/dev/null) == "$1" ]]; }
wait_until 60 updater_says 程序仍在运行，请先关闭它 ||
  { echo "run-windows: update.exe did not say that the client still runs" >&2; exit 1; }
sleep 1
shot 05-update-in-use
echo "run-windows: update.exe: $(xdotool getwindowname "$updater")"
# Alt+F4 as the keyboard sends it, to the client's window once a click on its
# blank top right corner (the updater's window lies over its left part) has
# made it the active one.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH - 3)) 3 click 1 2>/dev/null || true
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key alt+F4 2>/dev/null || true
client_closed() { [[ -z $(find_window marvoli.exe 1) ]]; }
wait_until 60 client_closed || { echo "run-windows: the client did not close" >&2; exit 1; }
wait_until 60 updater_says 正在更新... || { echo "run-windows: update.exe did not go on once the client was closed" >&2; exit 1; }
echo "run-windows: the client was closed; update.exe went on"
eval "$(xdotool getwindowgeometry --shell "$updater")"
# The bar: 8,16 360x24 in the updater's client area.
bar_positions=()
replaced=0
for ((i = 0; i < 240; i++)); do
  if ((i % 4 == 0)); then
    n=${#bar_positions[@]}
    timeout 20 import -window root -crop "360x24+$((X + 8))+$((Y + 16))" +repage "$work/bar.png" 2>/dev/null || true
    bar_positions+=("$(md5sum <"$work/bar.png" | cut -c1-8)")
    ((n < 6)) && shot "06-update-$n"
  fi
  if [[ $(sha256sum <"$install_dir/marvoli.exe" | cut -d' ' -f1) == "$new_sha" ]]; then
    replaced=1
    break
  fi
  sleep 0.5
done
distinct_bars=$(printf '%s\n' "${bar_positions[@]}" | sort -u | wc -l)
echo "run-windows: the bar showed $distinct_bars different states while the new client arrived"
sleep 1
shot 07-update-reported
leftovers=$(find "$install_dir" -name '*.part*' | wc -l)
if ((replaced)); then
  echo "run-windows: update.exe replaced the installed marvoli.exe with the 2.03 build ($leftovers staged files left)"
else
  echo "run-windows: the installed marvoli.exe was not replaced" >&2
fi
# The success question offers the new client: yes starts it. That build still
# calls itself 2.02, so the simulator now announces 2.02 as the newest: the new
# client finds itself current and opens its window.
start_sim
# The question is update.exe's other window.
question=
for ((i = 0; i < 50; i++)); do
  question=$(xdotool search --onlyvisible --classname '^update\.exe$' 2>/dev/null | grep -vx "$updater" | head -n1) || true
  [[ -n $question ]] && break
  sleep 0.2
done
xdotool windowfocus --sync "$question" 2>/dev/null || true
xdotool key --window "$question" Return 2>/dev/null || true
new_window=$(find_window marvoli.exe 60) || true
sleep 1
shot 08-new-client
[[ -n $new_window ]] || { echo "run-windows: the new client did not open" >&2; exit 1; }
echo "run-windows: the new client opened: $(xdotool getwindowname "$new_window")"
client_pid=
start_client() {
  wine_run "$install_dir/marvoli.exe" 2>>"$work/client.err" &
  client_pid=$!
  started+=($client_pid)
}
show_update_outcomes() {
  local before=$work/before-broken.exe broken="$folder/tests/updater/new_client_crashes.exe" box i
  # The new client came up: the update is kept and the previous copy is gone.
  xdotool windowfocus --sync "$new_window" 2>/dev/null || true
  window=$new_window
  click_control 按钮_更新记录
  shot 09-update-confirmed
  if [[ -e $install_dir/marvoli-previous.exe || -e $install_dir/marvoli-update-pending ]]; then
    echo "run-windows: the confirmed update left $(ls "$install_dir" | tr '\n' ' ')" >&2
    return 1
  fi
  echo "run-windows: the 2.03 build came up and is kept; the previous copy is gone"

  # A broken build (tests/updater/new_client_builds/): it passes the trial run, then crashes at start.
  cmake --build "$folder" --target new_client_crashes >/dev/null || return 1
  wineserver -k 2>/dev/null || true
  wait "$client_pid" 2>/dev/null || true
  cp "$install_dir/marvoli.exe" "$before"
  start_sim --version 2.04 --update-file "$broken"
  start_client
  updater=$(find_window update.exe 60) || true
  [[ -n $updater ]] || { echo "run-windows: update.exe did not take over for the broken build" >&2; return 1; }
  # The success question, then, once it is answered, the undo's message box: each
  # is update.exe's other window.
  other_window() {
    for ((i = 0; i < 600; i++)); do
      box=$(xdotool search --onlyvisible --classname '^update\.exe$' 2>/dev/null | grep -vx "$updater" | grep -vx "${1:-none}" | head -n1) || true
      [[ -n $box ]] && return 0
      sleep 0.2
    done
    return 1
  }
  other_window || { echo "run-windows: no success question for the broken build" >&2; return 1; }
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  xdotool key --window "$box" Return 2>/dev/null || true
  other_window "$box" || { echo "run-windows: update.exe said nothing after the broken build" >&2; return 1; }
  sleep 1
  shot 10-update-undone
  echo "run-windows: update.exe says: $(xdotool getwindowname "$updater")"
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  xdotool key --window "$box" Return 2>/dev/null || true
  window=$(find_window marvoli.exe 60) || true
  [[ -n $window ]] || { echo "run-windows: the previous client did not start again" >&2; return 1; }
  click_control 按钮_更新记录
  shot 11-update-log-after-undo
  cmp -s "$install_dir/marvoli.exe" "$before" || { echo "run-windows: the previous client is not back" >&2; return 1; }
  echo "run-windows: the broken build was undone; the previous marvoli.exe is back byte for byte and runs"
}
update_outcomes=0
show_update_outcomes && update_outcomes=1
echo "run-windows: $target: walk and update finished in $((SECONDS - started_at)) s; screenshots in $shots"
((replaced && leftovers == 0 && distinct_bars > 1 && update_outcomes)) || exit 1
exit "$missing_qr"
