# The scripted walk shared by scripts/run.sh (the Linux client) and
# scripts/run-windows.sh (the Windows client under wine). Sourced, not run.
# The sourcing script sets:
#   walk_name  the name its messages start with
#   work       its scratch folder
#   started    an array of the pids to stop on exit, newest last
# and, before the walk, `window` (the client's X window), `layout` (the
# client's --print-layout) and a `shot NAME` function.

# Stops what was started, newest first, and removes the scratch folder.
stop_started() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null || true
  done
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    wait "${started[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}

# Waits up to $2 seconds for the file $1 to contain the pattern $3.
wait_for_line() {
  local file=$1 seconds=$2 pattern=$3 i
  for ((i = 0; i < seconds * 10; i++)); do
    grep -q -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# A control's place in the window: "x y width height".
rect() { awk -v name="$1" '$1 == name { print $2, $3, $4, $5; found = 1 } END { exit !found }' <<<"$layout"; }

click_control() {
  local x y w h
  read -r x y w h < <(rect "$1") || { echo "$walk_name: no control $1 in the layout" >&2; exit 1; }
  xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) click 1
  sleep 0.4
}

# Chooses the fourth region in the list $1.
choose_hebei() {
  click_control "$1"
  # Without a window manager wine takes keys only for the window with the X focus.
  xdotool windowfocus --sync "$window"
  xdotool key --delay 50 Down Down Down Return
  sleep 0.4
}

# Waits until the picture box shows a QR code of service $1 that zbar reads,
# and prints what it holds; notes a failure (missing_qr=1) after 20 s.
missing_qr=0
expect_qr_code() {
  local picture="$work/picture.png" text="" i X Y WIDTH HEIGHT SCREEN WINDOW
  local picture_x picture_y picture_w picture_h
  eval "$(xdotool getwindowgeometry --shell "$window")"
  read -r picture_x picture_y picture_w picture_h < <(rect 图片框1)
  for ((i = 0; i < 40; i++)); do
    timeout 20 import -window root -crop "${picture_w}x${picture_h}+$((X + picture_x))+$((Y + picture_y))" +repage "$picture" 2>/dev/null || true
    text=$(zbarimg --raw -q "$picture" 2>/dev/null || true)
    [[ $text == "marvoli-sim:$1:"* ]] && break
    sleep 0.5
  done
  if [[ $text == "marvoli-sim:$1:"* ]]; then
    echo "$walk_name: $1: the picture box shows a QR code: $text"
  else
    echo "$walk_name: $1: no readable QR code of this service in the picture box${text:+ (read: $text)}" >&2
    missing_qr=1
  fi
}

# The three service pages: on each an access code, a mode, a region where the
# page has one, then the QR code, read back and photographed (02 to 04).
walk_service_pages() {
  # Panda page (open at start).
  click_control 按钮_获取权限码_熊猫
  click_control 单选框_检测不删除模式_熊猫
  choose_hebei 组合框_地区_熊猫
  click_control 按钮_获取二维码_熊猫
  expect_qr_code panda
  shot 02-panda-qr-code
  # Star page: the same without a region.
  click_control 按钮_星星清粉
  click_control 按钮_获取权限码_星星
  click_control 单选框_检测并删除模式_星星
  click_control 按钮_获取二维码_星星
  expect_qr_code star
  shot 03-star-qr-code
  # Piggy page.
  click_control 按钮_小猪清粉
  click_control 按钮_获取权限码_小猪
  click_control 单选框_检测屏蔽模式_小猪
  choose_hebei 组合框_地区_小猪
  click_control 按钮_获取二维码_小猪
  expect_qr_code piggy
  shot 04-piggy-qr-code
}
