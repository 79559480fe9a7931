#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each for a bounded
# time, one after the other, then prints per target: the CPU seconds it used
# (user + system; on a busy machine less than the wall time asked for),
# executions, coverage (libFuzzer's final cov/ft), corpus size and crashes.
# The test run only replays the seeds and saved failures (fuzz_replay_<target>).
#
#   bash fuzz/run_fuzz.sh                      # every target, 60 s each
#   bash fuzz/run_fuzz.sh --seconds 600        # longer runs
#   bash fuzz/run_fuzz.sh --targets http_text,png_decode --seconds 30
#   bash fuzz/run_fuzz.sh -- -max_len=65536    # extra libFuzzer flags for every target
#
# Options:
#   --seconds N      run time per target (default 60)
#   --targets A,B    only these targets (names as in fuzz/corpus/; default all)
#   --build-dir DIR  the clang tree (default build-fuzz, git-ignored)
#   --out DIR        working corpora, logs and crash files (default <build-dir>/runs)
#   --jobs N         build parallelism (default 2)
#   --no-build       run what is already built
#   --list           print the target names and stop
#
# Each target reads its seeds from fuzz/corpus/<target>/ and its saved failures
# from fuzz/regressions/<target>/ (read only); what it finds goes to
# <out>/<target>/corpus/, crash inputs to <out>/<target>/artifacts/, its output
# to <out>/<target>/log. libFuzzer stops a target at its first crash.
# To shrink a crash input and keep it as a regression case:
#   <build-dir>/fuzz/fuzz_<target> -minimize_crash=1 -max_total_time=60 \
#       -exact_artifact_path=fuzz/regressions/<target>/<name> <crash file>
# The exit status is 1 when a target crashed (or failed to build or start).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=60
targets=""
build_dir="$root/build-fuzz"
out_dir=""
jobs=2
build=1
list_only=0
extra_args=()

usage() { sed -n '2,29p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; }

while (($#)); do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --targets) targets=$2; shift 2 ;;
    --build-dir) build_dir=$(realpath -m "$2"); shift 2 ;;
    --out) out_dir=$(realpath -m "$2"); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    --list) list_only=1; shift ;;
    -h|--help) usage; exit 0 ;;
    --) shift; extra_args=("$@"); break ;;
    *) echo "run_fuzz: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done
[[ $seconds =~ ^[0-9]+$ && $seconds -gt 0 ]] || { echo "run_fuzz: --seconds wants a positive whole number" >&2; exit 2; }
out_dir=${out_dir:-$build_dir/runs}

# Every target has a seed corpus, so the corpus folders name them.
all_targets=()
for folder in "$root"/fuzz/corpus/*/; do
  all_targets+=("$(basename "$folder")")
done
if ((list_only)); then
  printf '%s\n' "${all_targets[@]}"
  exit 0
fi
if [[ -n $targets ]]; then
  IFS=, read -r -a chosen <<<"$targets"
  for name in "${chosen[@]}"; do
    if [[ ! -d $root/fuzz/corpus/$name ]]; then
      echo "run_fuzz: no target $name (known: ${all_targets[*]})" >&2
      exit 2
    fi
  done
else
  chosen=("${all_targets[@]}")
fi

if ((build)); then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DMARVOLI_FUZZ=ON -DMARVOLI_TESTS=OFF -DMARVOLI_BENCH=OFF >/dev/null
  cmake --build "$build_dir" -j "$jobs" --target "${chosen[@]/#/fuzz_}"
fi

# Reads one "stat::name: value" line of libFuzzer's final statistics.
final_stat() { { grep -a "^stat::$2:" "$1" || true; } | tail -n 1 | awk '{print $2}'; }
# Reads a field ("cov:", "ft:", "corp:") of the last status line.
status_field() { { grep -a -E "^#[0-9]+.* $2 " "$1" || true; } | tail -n 1 | sed -E "s/.* $2 ([^ ]+).*/\\1/"; }

rows=()
failed=0
for name in "${chosen[@]}"; do
  binary="$build_dir/fuzz/fuzz_$name"
  run="$out_dir/$name"
  mkdir -p "$run/corpus" "$run/artifacts"
  inputs=("$run/corpus" "$root/fuzz/corpus/$name")
  if [[ -d $root/fuzz/regressions/$name ]]; then inputs+=("$root/fuzz/regressions/$name"); fi
  before=$(find "$run/artifacts" -type f | wc -l)
  echo "run_fuzz: $name for ${seconds}s" >&2
  status=0
  if [[ ! -x $binary ]]; then
    echo "run_fuzz: $binary is missing" >&2
    status=127
    : >"$run/log"
  else
    TIMEFORMAT='%U %S'
    { time "$binary" -max_total_time="$seconds" -print_final_stats=1 -timeout=30 -rss_limit_mb=2048 \
      -artifact_prefix="$run/artifacts/" "${extra_args[@]}" "${inputs[@]}" >"$run/log" 2>&1 || status=$?; } 2>"$run/cpu"
  fi
  after=$(find "$run/artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  crashes=$((after - before))
  first_crash=$({ grep -a -o -E "Test unit written to [^ ]*(crash|leak|timeout|oom)-[^ ]+" "$run/log" || true; } | head -n 1 | sed 's/Test unit written to //')
  if ((status != 0)); then failed=1; fi
  cpu_seconds=$(awk '{printf "%.0f", $1 + $2}' "$run/cpu" 2>/dev/null || true)
  rows+=("$(printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s' "$name" "$seconds" "${cpu_seconds:--}" \
    "$(final_stat "$run/log" number_of_executed_units)" "$(final_stat "$run/log" average_exec_per_sec)" \
    "$(status_field "$run/log" cov:)" "$(status_field "$run/log" ft:)" "$(status_field "$run/log" corp:)" \
    "$crashes" "${first_crash:--}")")
done

echo
{
  printf 'target\tseconds\tcpu s\texecs\texec/s\tcov\tft\tcorpus\tcrashes\tfirst crash input\n'
  printf '%s\n' "${rows[@]}"
} | column -t -s $'\t'
echo "logs and crash inputs: $out_dir/<target>/"
exit "$failed"
