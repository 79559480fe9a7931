#!/usr/bin/env bash
# Download throughput of the updater on Windows (under wine) against curl -o on
# Linux, for the same file from marvoli-sim on loopback, in one run. Prints
# each round, the medians in MB/s and the ratio wine / curl: once for the
# download alone (timed inside the Windows program) and once for the whole
# process (wine's start included).
#
#   bench/updater/wine_download_bench.sh SIM WINE_PROGRAM [MEGABYTES=256] [ROUNDS=3]
#     SIM           the Linux build's marvoli-sim
#     WINE_PROGRAM  the Windows build's wine_update_download.exe
set -euo pipefail
sim=$(realpath "$1")
program=$(realpath "$2")
megabytes=${3:-256}
rounds=${4:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/marvoli-wine-bench-XXXXXX")
export WINEPREFIX=${WINEPREFIX:-$work/wine} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
sim_pid=
cleanup() {
  [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

head -c $((megabytes * 1024 * 1024)) /dev/urandom >"$work/new-build"
"$sim" --bind 127.0.23.1 --http-port 0 --https-port 0 --star-port 0 --piggy-port 0 --panda-port 0 \
  --state-dir "$work/state" --request-log none --update-file "$work/new-build" \
  --write-conf "$work/marvoli.conf" >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for ((i = 0; i < 300; i++)); do grep -q ready "$work/sim.out" && break; sleep 0.1; done
grep -q ready "$work/sim.out" || { cat "$work/sim.err" >&2; exit 1; }
app_init=$(sed -n 's/^app_init_url *= *//p' "$work/marvoli.conf")
app_key=$(sed -n 's/^app_key *= *//p' "$work/marvoli.conf")
answer=$(curl -s --data "safecode=$app_key" "$app_init")
url=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["data"]["updateurl"])' "$answer")
sha=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["data"]["sha256"])' "$answer")
bash "$(dirname "$0")/../../scripts/wine-run.sh" wineboot --init >/dev/null 2>&1 || true

now() { date +%s.%N; }
rate() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.1f", b / 1e6 / s }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
bytes=$(stat -c %s "$work/new-build")
curl_rates=() wine_rates=() wine_process_rates=()
for ((round = 1; round <= rounds; round++)); do
  rm -f "$work/curl-copy"
  start=$(now)
  curl -s -o "$work/curl-copy" "$url"
  seconds=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
  [[ $(sha256sum <"$work/curl-copy" | cut -d' ' -f1) == "$sha" ]] || { echo "curl: wrong file" >&2; exit 1; }
  curl_rates+=("$(rate "$bytes" "$seconds")")

  printf 'old' >"$work/marvoli.exe"
  start=$(now)
  read -r got inner < <(bash "$(dirname "$0")/../../scripts/wine-run.sh" "$program" "$url" "Z:${work//\//\\}\\marvoli.exe" "$sha")
  seconds=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
  [[ $got == "$bytes" && $(sha256sum <"$work/marvoli.exe" | cut -d' ' -f1) == "$sha" ]] ||
    { echo "wine: the download failed" >&2; exit 1; }
  wine_rates+=("$(rate "$bytes" "$inner")")
  wine_process_rates+=("$(rate "$bytes" "$seconds")")
  echo "round $round: curl -o ${curl_rates[-1]} MB/s; wine download ${wine_rates[-1]} MB/s (process ${wine_process_rates[-1]} MB/s)"
done
curl_median=$(printf '%s\n' "${curl_rates[@]}" | median)
wine_median=$(printf '%s\n' "${wine_rates[@]}" | median)
process_median=$(printf '%s\n' "${wine_process_rates[@]}" | median)
echo "file: $megabytes MiB from $url"
echo "median curl -o (Linux):               $curl_median MB/s"
echo "median updater download under wine:   $wine_median MB/s  (ratio wine/curl $(awk -v a="$wine_median" -v b="$curl_median" 'BEGIN { printf "%.2f", a / b }'))"
echo "median whole wine process:            $process_median MB/s  (ratio wine/curl $(awk -v a="$process_median" -v b="$curl_median" 'BEGIN { printf "%.2f", a / b }'))"
