#!/usr/bin/env bash
# Load run for marvoli-sim: wrk against the Star login and QR-code endpoints for
# 10 s each; prints requests/s, errors (socket errors, non-2xx answers and
# answers without code 1), the simulator's RSS before and after, and each
# round's QR-code rate as a share of its login rate (the QR answers of one
# session, asked for again and again as a waiting client does).
# Two rounds, so that a memory plateau (session table at its cap) shows.
#   bash bench/sim/load.sh [path/to/marvoli-sim] [seconds] [connections] [rounds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sim=${1:-$here/../../build/sim/marvoli-sim}
seconds=${2:-10}
connections=${3:-16}
rounds=${4:-2}
bind=127.0.0.1
work=$(mktemp -d)
sim_pid=""
cleanup() {
  if [[ -n $sim_pid ]]; then kill -TERM "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Every port fresh; the code may be used without limit, and no request log, so
# the run measures serving rather than disk writes.
"$sim" --bind $bind --http-port 0 --https-port 0 --star-port 0 --piggy-port 0 --panda-port 0 \
  --state-dir "$work/state" --request-log none --code star=LOADCODE --code-uses 0 \
  --threads "$connections" >"$work/ready" 2>"$work/stderr" &
sim_pid=$!
for _ in $(seq 100); do [[ -s $work/ready ]] && break; sleep 0.1; done
star=$(grep -o 'star=[^ ]*' "$work/ready" | cut -d= -f2)
[[ -n $star ]] || { echo "load: the simulator did not start"; cat "$work/stderr"; exit 1; }

rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$sim_pid/status"; }
# A fresh session each time: the login run fills the session table, which
# forgets the oldest sessions beyond its cap.
new_session() {
  curl -s "$star/api/index4/login?cdKey=LOADCODE&type=1&session=&proxyId=-1&cid=-1" |
    sed -n 's/.*"session":"\([0-9a-f]*\)".*/\1/p'
}

cat >"$work/count.lua" <<'LUA'
-- Counts answers that are not a success (code 1) across all wrk threads.
local threads = {}
function setup(thread) table.insert(threads, thread) end
function init() bad = 0 end
function response(status, headers, body)
  if status ~= 200 or not string.find(body, '"code":1', 1, true) then bad = bad + 1 end
end
function done(summary, latency, requests)
  local total = 0
  for _, t in ipairs(threads) do total = total + t:get("bad") end
  local e = summary.errors
  io.write(string.format("RESULT requests=%d rps=%.0f bad_answers=%d socket_errors=%d non2xx=%d p99_ms=%.2f\n",
    summary.requests, summary.requests / (summary.duration / 1e6), total,
    e.connect + e.read + e.write + e.timeout, e.status, latency:percentile(99) / 1000))
end
LUA

echo "marvoli-sim load: ${seconds}s per endpoint, $connections connections, 2 wrk threads"
echo "RSS before: $(rss_kb) kB"
for name in $(for _ in $(seq "$rounds"); do echo login qrcode; done); do
  if [[ $name == login ]]; then
    url="$star/api/index4/login?cdKey=LOADCODE&type=1&session=&proxyId=-1&cid=-1"
  else
    session=$(new_session)
    [[ -n $session ]] || { echo "load: no session"; exit 1; }
    url="$star/api/index4/qrcode?session=$session&type=1&cid=-1&logintype=0&proxyId=-1"
  fi
  result=$(wrk -t2 -c"$connections" -d"${seconds}s" -s "$work/count.lua" "$url" | grep '^RESULT')
  echo "$name: ${result#RESULT }  RSS after: $(rss_kb) kB"
  rps=$(sed -n 's/.* rps=\([0-9]*\).*/\1/p' <<<"$result")
  if [[ $name == login ]]; then
    login_rps=$rps
  else
    awk -v q="$rps" -v l="$login_rps" 'BEGIN { printf "qrcode/login: %.2f\n", (l > 0 ? q / l : 0) }'
  fi
done
kill -TERM "$sim_pid"
wait "$sim_pid" && echo "simulator exit status: 0" || echo "simulator exit status: $?"
sim_pid=""
