#!/usr/bin/env bash
# Sets up, builds and runs the client, with the local service simulator when it
# has been built.
#
# With a display ($DISPLAY reachable) the client simply runs until its window is
# closed. Without one, the client runs on a private Xvfb display, and a short
# scripted walk fetches an access code and gets a QR code on each of the three
# service pages (checked with zbar), asks for the Piggy code's status and shows
# the other pages; screenshots of each step are saved under out/screenshots/ (or
# $MARVOLI_SCREENSHOTS). Then, in an installation folder of its own, the
# simulator offers two updates: a new client that comes up and is kept, and a
# broken build (it passes the trial run and crashes at start) that the updater
# undoes, starting the previous client again. Everything started here is
# stopped on exit.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARVOLI_SANITIZE=OFF
cmake --build build

client=build/client/marvoli
sim=build/sim/marvoli-sim
work=$(mktemp -d)
started=()  # pids to stop on exit, newest last

walk_name=run
source scripts/walk_helpers.sh
trap stop_started EXIT
trap 'exit 130' INT TERM

if [[ -x $sim ]]; then
  "$sim" --write-conf build/client/marvoli.conf --state-dir build/sim-state >"$work/sim.out" 2>"$work/sim.err" &
  walk_sim=$!
  started+=($walk_sim)
  if wait_for_line "$work/sim.out" 30 ready; then
    echo "run: marvoli-sim is serving; settings written to build/client/marvoli.conf"
  else
    echo "run: marvoli-sim did not report ready within 30 s; the client starts without it" >&2
    cat "$work/sim.err" >&2 || true
  fi
else
  echo "run: no $sim; the client starts without the simulator"
fi

if [[ -n ${DISPLAY:-} ]] && timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1; then
  "$client"
  exit 0
fi

# No display: a private one, a scripted walk and screenshots.
shots=${MARVOLI_SCREENSHOTS:-$root/out/screenshots}
mkdir -p "$shots"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.err" &
started+=($!)
wait_for_line "$work/display" 20 '[0-9]' || { echo "run: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
echo "run: no display; running the client on Xvfb $DISPLAY"

"$client" 2>"$work/client.err" &
client_pid=$!
started+=($client_pid)
window=$(timeout 60 xdotool search --sync --onlyvisible --classname '^marvoli$' | head -n1) || true
if [[ -z $window ]]; then
  echo "run: the client's window did not appear" >&2
  cat "$work/client.err" >&2 || true
  exit 1
fi
echo "run: window $window: $(xdotool getwindowname "$window")"

# Where the controls sit in the window, from the client's own layout: one
# line per control, "name x y width height".
layout=$("$client" --print-layout)
shot() {
  timeout 20 import -window root -crop 800x380+30+30 +repage "$shots/$1.png"
  echo "run: saved $shots/$1.png"
}

shot 01-start
walk_service_pages
# The Piggy code's status, then the other pages.
click_control 按钮_查询权限码_小猪
shot 05-piggy-code-status
click_control 按钮_使用帮助
shot 06-help-page
click_control 按钮_更新记录
shot 07-update-log-page
# Back on the Piggy page its code shows again, its lifetime counting down.
click_control 按钮_小猪清粉
sleep 2
shot 08-qr-countdown
# A code that has expired: a client whose QR clock runs 120 times as fast
# (MARVOLI_CLOCK_SPEED) passes the 180 s in 1.5 s.
kill "$client_pid" 2>/dev/null || true
wait "$client_pid" 2>/dev/null || true
MARVOLI_CLOCK_SPEED=120 "$client" 2>>"$work/client.err" &
client_pid=$!
started+=($client_pid)
window=$(timeout 60 xdotool search --sync --onlyvisible --classname '^marvoli$' | head -n1) || true
if [[ -n $window ]]; then
  click_control 按钮_星星清粉
  click_control 按钮_获取权限码_星星
  click_control 单选框_检测不删除模式_星星
  click_control 按钮_获取二维码_星星
  sleep 4
  shot 09-qr-expired
else
  echo "run: the sped-up client's window did not appear" >&2
fi
# The same window without its skin, to compare with 01-start: MARVOLI_NO_SKIN=1
# leaves the skin engine out.
kill "$client_pid" 2>/dev/null || true
wait "$client_pid" 2>/dev/null || true
MARVOLI_NO_SKIN=1 "$client" 2>>"$work/client.err" &
started+=($!)
if timeout 60 xdotool search --sync --onlyvisible --classname '^marvoli$' >/dev/null; then
  sleep 0.4
  shot unskinned-start
fi
# The walk's client and simulator end; the updates' simulator takes the same ports.
kill "${started[-1]}" ${walk_sim:-} 2>/dev/null || true
wait "${started[-1]}" ${walk_sim:-} 2>/dev/null || true

# Two updates in an installation folder of its own (the client, the updater and
# the settings): a new client that comes up and is kept, then a broken build
# that is undone. Each time the client hands over to the updater, and its
# success question is answered "是".
update_outcomes=0
# The whole screen: the updater's window and its boxes sit where the toolkit puts them.
screen_shot() {
  timeout 20 import -window root "$shots/$1.png"
  echo "run: saved $shots/$1.png"
}
show_update_outcomes() {
  local install=$work/install sim_pid='' updater box i
  mkdir -p "$install"
  cp "$client" "$install/marvoli"
  cp build/updater/update "$install/update"
  restart_sim() {
    if [[ -n $sim_pid ]]; then
      kill "$sim_pid" 2>/dev/null || true
      wait "$sim_pid" 2>/dev/null || true
    fi
    : >"$work/update-sim.out"
    "$sim" --app-key runupdatekeyforthedemo123 --write-conf "$install/marvoli.conf" --state-dir "$work/update-sim" \
      "$@" >"$work/update-sim.out" 2>>"$work/sim.err" &
    sim_pid=$!
    started+=($sim_pid)
    wait_for_line "$work/update-sim.out" 30 ready || { echo "run: marvoli-sim did not start" >&2; return 1; }
  }
  # The updater's window, then the first other visible window: its question or message box.
  updater_box() {
    updater=$(timeout 60 xdotool search --sync --onlyvisible --classname '^update$' | head -n1) || return 1
    for ((i = 0; i < 600; i++)); do
      box=$(xdotool search --onlyvisible --classname . 2>/dev/null | grep -vx "$updater" | head -n1) || true
      [[ -n $box ]] && return 0
      sleep 0.2
    done
    return 1
  }
  client_log_page() {
    window=$(timeout 60 xdotool search --sync --onlyvisible --classname '^marvoli$' | head -n1) || return 1
    click_control 按钮_更新记录
    shot "$1"
  }

  # A new build: the same client with a few bytes more, announced as 2.03. Once it
  # is in place the simulator announces the client's own version, so that the new
  # client finds itself current and comes up.
  cp "$client" "$work/marvoli-2.03"
  printf 'marvoli 2.03 build\n' >>"$work/marvoli-2.03"
  restart_sim --version 2.03 --update-file "$work/marvoli-2.03" || return 1
  "$install/marvoli" 2>>"$work/client.err" &
  started+=($!)
  updater_box || { echo "run: no success question from the updater" >&2; return 1; }
  screen_shot 10-update-installed
  restart_sim || return 1
  xdotool key --window "$box" Return
  client_log_page 11-update-confirmed || { echo "run: the new client did not come up" >&2; return 1; }
  if cmp -s "$install/marvoli" "$work/marvoli-2.03" && [[ ! -e $install/marvoli-previous ]]; then
    echo "run: the 2.03 build came up and is kept; the previous copy is gone"
  else
    echo "run: the confirmed update left $(ls "$install" | tr '\n' ' ')" >&2
    return 1
  fi
  # The updater started it: it ends with its window's connection to the display.
  xdotool windowkill "$window" 2>/dev/null || true
  for ((i = 0; i < 100; i++)); do
    xdotool search --onlyvisible --classname '^marvoli$' >/dev/null 2>&1 || break
    sleep 0.1
  done

  # A broken build: it passes the trial run, then crashes at start
  # (tests/updater/new_client_builds/). The updater puts the client back.
  cp "$install/marvoli" "$work/before-broken"
  restart_sim --version 2.04 --update-file build/tests/updater/new_client_crashes || return 1
  "$install/marvoli" 2>>"$work/client.err" &
  started+=($!)
  updater_box || { echo "run: no success question for the broken build" >&2; return 1; }
  xdotool key --window "$box" Return
  # The question goes, the undo's message box comes.
  for ((i = 0; i < 50; i++)); do
    xdotool search --onlyvisible --classname . 2>/dev/null | grep -qx "$box" || break
    sleep 0.2
  done
  updater_box || { echo "run: the updater said nothing after the broken build" >&2; return 1; }
  screen_shot 12-update-undone
  echo "run: the updater says: $(xdotool getwindowname "$updater")"
  xdotool key --window "$box" Return
  client_log_page 13-update-log-after-undo || { echo "run: the previous client did not start again" >&2; return 1; }
  if cmp -s "$install/marvoli" "$work/before-broken"; then
    echo "run: the broken build was undone; the previous client is back byte for byte and runs"
  else
    echo "run: the previous client is not back" >&2
    return 1
  fi
  update_outcomes=1
}
show_update_outcomes || true
echo "run: walk finished; screenshots in $shots"
((update_outcomes)) || exit 1
exit "$missing_qr"
