# The phases and runs of scripts/test.sh and scripts/test-windows.sh, with
# their times and results, and the summary at the end. Sourced, not run. The
# sourcing script sets `record_name` (the name its messages start with).
#
# Each run is noted in $MARVOLI_TEST_RECORD, one line each, so that test.sh,
# which makes the file and hands it to test-windows.sh, sums up both: a run is
# passed, failed or skipped (with the reason), and a CTest run also gives its
# counts of tests. A run that fails does not stop the others; the script ends
# non-zero afterwards (record_failed: also for runs noted by a background job).

if [[ -z ${MARVOLI_TEST_RECORD:-} ]]; then
  MARVOLI_TEST_RECORD=$(mktemp "${TMPDIR:-/tmp}/marvoli-test-record-XXXXXX")
  record_owner=1
else
  record_owner=0
fi
export MARVOLI_TEST_RECORD
record_status=0

# The CPUs this process may use (nproc honours the affinity mask), or
# MARVOLI_JOBS when set, for builds and for tests that keep a CPU busy.
cpus=${MARVOLI_JOBS:-$(nproc)}

phase_started=$SECONDS
phase() {
  local seconds=$((SECONDS - phase_started))
  echo "$record_name: $1 took $seconds s"
  printf 'phase\t%s\t%s\n' "$1" "$seconds" >>"$MARVOLI_TEST_RECORD"
  phase_started=$SECONDS
}

# A count from a CTest JUnit file: attribute $2 of its test suite (whose
# attributes CTest writes one a line).
junit_count() {
  local count
  count=$(sed -n '/<testsuite/,/>/p' "$1" 2>/dev/null | tr '\n\t' '  ' | grep -o "[[:space:]]$2=\"[0-9]*\"" | head -n1 | grep -o '[0-9]*')
  echo "${count:-0}"
}

# run_ctest NAME BUILD_FOLDER [ctest options...]: CTest in the folder, which
# fails when it finds no test; notes the run and its counts.
run_ctest() {
  local name=$1 folder=$2 junit status=0 total failed skipped
  shift 2
  junit=$(mktemp "${TMPDIR:-/tmp}/marvoli-junit-XXXXXX")
  ctest --test-dir "$folder" --output-on-failure --no-tests=error --output-junit "$junit" "$@" || status=$?
  total=$(junit_count "$junit" tests)
  failed=$(junit_count "$junit" failures)
  skipped=$(junit_count "$junit" skipped)
  rm -f "$junit"
  local passed=$((total - failed - skipped)) result=passed
  if ((status != 0)); then
    result=failed
    record_status=1
    ((failed > 0)) || failed=1  # CTest failed before or beside the tests: no test, no build
  fi
  printf 'run\t%s\t%s\t%s\t%s\t%s\n' "$name" "$result" "$passed" "$failed" "$skipped" >>"$MARVOLI_TEST_RECORD"
  return 0
}

# run_command NAME COMMAND...: a check that is one program, noted as one test.
run_command() {
  local name=$1 status=0
  shift
  "$@" || status=$?
  if ((status == 0)); then
    printf 'run\t%s\tpassed\t1\t0\t0\n' "$name" >>"$MARVOLI_TEST_RECORD"
  else
    echo "$record_name: $name failed ($*: status $status)" >&2
    printf 'run\t%s\tfailed\t0\t1\t0\n' "$name" >>"$MARVOLI_TEST_RECORD"
    record_status=1
  fi
}

# skip_run NAME REASON: a run that cannot happen on this machine (the caller
# says so; the summary counts it).
skip_run() {
  printf 'run\t%s\tskipped\t0\t0\t0\t%s\n' "$1" "$2" >>"$MARVOLI_TEST_RECORD"
}

# fail_run NAME REASON: a run that could not start.
fail_run() {
  echo "$record_name: $1 failed: $2" >&2
  printf 'run\t%s\tfailed\t0\t1\t0\t%s\n' "$1" "$2" >>"$MARVOLI_TEST_RECORD"
  record_status=1
}

# Whether a run noted so far failed.
record_failed() { grep -q "^run"$'\t'"[^"$'\t'"]*"$'\t'"failed"$'\t' "$MARVOLI_TEST_RECORD"; }

# The summary of every phase and run noted, when this script made the record;
# its last line counts the tests.
print_summary() {
  ((record_owner)) || return 0
  awk -F'\t' -v name="$record_name" '
    $1 == "phase" { total += $3; printf "%s: phase %-62s %5d s\n", name, $2, $3 }
    $1 == "run" {
      runs[$3]++; passed += $4; failed += $5; skipped += $6
      line = sprintf("%s: run %-64s %s", name, $2, $3)
      if ($3 != "skipped") line = line sprintf(" (%d passed, %d failed, %d skipped)", $4, $5, $6)
      else line = line " (" $7 ")"
      print line
    }
    END {
      printf "%s: all phases took %d s\n", name, total
      printf "%s: runs: %d passed, %d failed, %d skipped\n", name, runs["passed"], runs["failed"], runs["skipped"]
      printf "tests: %d passed, %d failed, %d skipped\n", passed, failed, skipped
    }' "$MARVOLI_TEST_RECORD"
  rm -f "$MARVOLI_TEST_RECORD"
}
