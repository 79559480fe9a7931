# The Windows targets of scripts/test-windows.sh and which of them run here.
# Sourced after scripts/test_record.sh, not run.
#
# Both targets are always built. The i686 programs run only where the kernel
# starts 32-bit programs and wine's 32-bit loader is installed
# (scripts/ia32_probe.sh --wine); elsewhere one line says that the i686 runs
# are skipped and why, and each is noted as skipped.

# "<triple> <build folder> <name>" per target, the shipped one first.
windows_targets=(
  "i686-w64-mingw32 build-win32 i686"
  "x86_64-w64-mingw32 build-win64 x86-64"
)
# The runs of each target (scripts/test-windows.sh).
windows_runs=("CTest under wine" "installer round trip" "client on screen")

# Sets `running_targets` to the targets whose programs run here.
choose_running_targets() {
  local target why
  running_targets=()
  for target in "${windows_targets[@]}"; do
    if [[ $target == i686-* ]] && ! why=$(bash scripts/ia32_probe.sh --wine); then
      echo "$record_name: the i686 runs are skipped: $why"
      local run
      for run in "${windows_runs[@]}"; do
        skip_run "i686 $run" "$why"
      done
      continue
    fi
    running_targets+=("$target")
  done
}
