#!/usr/bin/env bash
# Where 32-bit programs cannot start (acted out by MARVOLI_SIMULATE_NO_IA32=1):
# - scripts/test-windows.sh's choice of targets keeps x86-64 only, says in one
#   line that the i686 runs are skipped and why, and its summary counts the
#   three i686 runs as skipped;
# - scripts/wine-run.sh refuses a 32-bit program with status 126 and the
#   reason, where wine would answer 0 without having run it.
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "i686_skip_test: $*" >&2
  exit 1
}
export MARVOLI_SIMULATE_NO_IA32=1
reason="no IA32 emulation in this kernel (simulated by MARVOLI_SIMULATE_NO_IA32=1)"

# The part of test-windows.sh that decides, then its summary.
out=$(env -u MARVOLI_TEST_RECORD bash -c '
  set -euo pipefail
  record_name=test-windows
  source scripts/test_record.sh
  source scripts/windows_targets.sh
  choose_running_targets
  printf "running: %s\n" "${running_targets[@]}"
  print_summary')
echo "$out"
[[ $(grep -v -e ': run ' -e '^running:' <<<"$out" | grep -c 'i686') == 1 ]] ||
  fail "not one line about the i686 runs outside the summary"
grep -qxF "test-windows: the i686 runs are skipped: $reason" <<<"$out" || fail "no line saying why the i686 runs are skipped"
[[ $(grep '^running:' <<<"$out") == "running: x86_64-w64-mingw32 build-win64 x86-64" ]] || fail "not x86-64 alone left to run"
grep -qxF "test-windows: runs: 0 passed, 0 failed, 3 skipped" <<<"$out" || fail "the summary does not count 3 skipped runs"
for run in "CTest under wine" "installer round trip" "client on screen"; do
  grep -q "run i686 $run .* skipped ($reason)" <<<"$out" || fail "the summary does not list i686 $run as skipped"
done

# A PE header for i386 (machine 014c) is all wine-run.sh looks at before it refuses.
{
  printf 'MZ'
  head -c 58 /dev/zero
  printf '\x40\x00\x00\x00'
  printf 'PE\x00\x00\x4c\x01'
} >"$work/program32.exe"
status=0
said=$(WINEPREFIX=$work/prefix bash scripts/wine-run.sh "$work/program32.exe" 2>&1) || status=$?
echo "$said"
((status == 126)) || fail "wine-run.sh answered $status for a 32-bit program, not 126"
[[ $said == "wine-run: cannot start the 32-bit program $work/program32.exe: $reason" ]] || fail "wine-run.sh did not say why"
[[ ! -e $work/prefix ]] || fail "wine-run.sh started wine for a program it refused"
echo "i686_skip_test: passed"
