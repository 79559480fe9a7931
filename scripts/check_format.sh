#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from what clang-format makes of it
# with the root .clang-format, naming every such file and the command that fixes
# it. One clang-format version formats the whole tree: the one scripts/setup.sh
# installs.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "check_format: clang-format is not installed (bash scripts/setup.sh installs it)" >&2
  exit 2
fi

mapfile -d '' files < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' '*.inc')
if ((${#files[@]} == 0)); then
  echo "check_format: no tracked C or C++ files found" >&2
  exit 2
fi

# --Werror turns each difference into an error line "path:line:column: error: ...".
report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1) && exit 0
mapfile -t offenders < <(grep -a -o -E '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u)
if ((${#offenders[@]} == 0)); then
  # clang-format failed without naming a file's difference: show what it said.
  echo "$report" >&2
  echo "check_format: clang-format failed" >&2
  exit 2
fi
{
  echo "check_format: ${#offenders[@]} of ${#files[@]} C/C++ files differ from .clang-format:"
  printf '  %s\n' "${offenders[@]}"
  echo "Format them with:  clang-format -i ${offenders[*]}"
  echo "(clang-format --dry-run <file> shows each difference)"
} >&2
exit 1
