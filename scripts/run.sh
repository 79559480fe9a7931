#!/usr/bin/env bash
# Sets up, builds and runs the client, with the local service simulator when it
# has been built.
#
# With a display ($DISPLAY reachable) the client simply runs until its window is
# closed. Without one, the client runs on a private Xvfb display, and a short
# scripted walk fetches an access code and gets a QR code on each of the three
# service pages (checked with zbar), asks for the Piggy code's status and shows
# the other pages; screenshots of each step are saved under out/screenshots/ (or
# $MARVOLI_SCREENSHOTS). Everything started here is stopped on exit.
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
  started+=($!)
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
echo "run: walk finished; screenshots in $shots"
exit "$missing_qr"
