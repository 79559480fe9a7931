#!/usr/bin/env bash
# Sets up, builds and runs the client, with the local service simulator when it
# has been built.
#
# With a display ($DISPLAY reachable) the client simply runs until its window is
# closed. Without one, the client runs on a private Xvfb display, a short
# scripted walk clicks through its pages, and screenshots of each step are saved
# under out/screenshots/ (or $MARVOLI_SCREENSHOTS). Everything started here is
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

stop_all() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null || true
  done
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    wait "${started[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# Waits up to $2 seconds for the file $1 to contain the pattern $3.
wait_for_line() {
  local file=$1 seconds=$2 pattern=$3 i
  for ((i = 0; i < seconds * 10; i++)); do
    grep -q -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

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
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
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

# Window-relative centres of the controls the walk uses (pages sit at 104, 16).
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.4; }
shot() {
  timeout 20 import -window root -crop 800x380+30+30 +repage "$shots/$1.png"
  echo "run: saved $shots/$1.png"
}
left_button() { click 52 $(( $1 + 17 )); }  # the five left buttons start at y 17, 65, 109, 155, 203
page_point() { click $(( 104 + $1 )) $(( 16 + $2 )); }

shot 01-start
page_point 70 87                        # 单选框_检测不删除模式_熊猫
page_point 209 59                       # 组合框_地区_熊猫: open the list...
xdotool key Down Down Down Return; sleep 0.4   # ...and choose 河北
shot 02-panda-mode-and-region
left_button 65                          # 按钮_星星清粉
page_point 198 69                       # 单选框_检测并删除模式_星星
shot 03-star-page
left_button 109                         # 按钮_小猪清粉
page_point 310 87                       # 单选框_检测屏蔽模式_小猪
shot 04-piggy-page
left_button 155                         # 按钮_使用帮助
shot 05-help-page
left_button 203                         # 按钮_更新记录
shot 06-update-log-page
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
