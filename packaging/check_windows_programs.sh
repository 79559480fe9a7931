#!/usr/bin/env bash
# Checks the Windows programs as the packages ship them, and the installer,
# from their PE headers and resources, read with binutils (objdump -p / -h,
# windres -i ... -O rc):
# - each: a version resource with the product's name, version (text and
#   numbers), description and copyright; the product's icon at 16, 20, 24, 32,
#   40, 48, 64 and 256 pixels; DYNAMIC_BASE and NX_COMPAT, and HIGH_ENTROPY_VA
#   on x86-64;
# - the two programs besides: a .reloc section (what ASLR moves them with),
#   their manifest (the version, common controls 6, PerMonitorV2, asInvoker), no DWARF, and
#   a debug link to their symbols, kept beside them in the build.
#   check_windows_programs.sh TRIPLE VERSION VERSION_NUMBERS RELEASE_DIR INSTALLER
set -euo pipefail
triple=$1 version=$2 numbers=$3 release_dir=$4 installer=$5
objdump=$triple-objdump windres=$triple-windres
failures=0
fail() {
  echo "check_windows_programs: $1: $2" >&2
  failures=$((failures + 1))
}
has() { grep -qF -- "$2" <<<"$1"; }

# The sizes of the first group icon's images, in pixels, one a line (0 is 256).
icon_sizes() {
  sed -nE 's/^ *"(.*)", 1, [0-9]+, 0x[0-9a-fA-F]+L, [0-9]+,?[[:space:]]*\/\* Element no .*/\1/p' <<<"$1" |
    while IFS= read -r entry; do
      # windres writes the entry's bytes as octal escapes: "\020\020\000\000".
      width=$(printf '%b' "${entry//\\/\\0}" | od -An -tu1 -N1 | tr -d ' ')
      echo $((width == 0 ? 256 : width))
    done
}

check_common() {
  local file=$1 name=$2 description=$3 headers resources
  headers=$($objdump -p "$file")
  resources=$($windres -i "$file" -O rc)
  for flag in DYNAMIC_BASE NX_COMPAT; do
    has "$headers" "$flag" || fail "$name" "DllCharacteristics without $flag"
  done
  if [[ $triple == x86_64-* ]]; then
    has "$headers" HIGH_ENTROPY_VA || fail "$name" "DllCharacteristics without HIGH_ENTROPY_VA"
  fi
  has "$resources" " FILEVERSION ${numbers//./, }" || fail "$name" "FILEVERSION is not ${numbers//./, }"
  has "$resources" " PRODUCTVERSION ${numbers//./, }" || fail "$name" "PRODUCTVERSION is not ${numbers//./, }"
  for value in "\"ProductName\", \"Marvoli\"" "\"ProductVersion\", \"$version\"" "\"FileVersion\", \"$version\"" \
    "\"FileDescription\", \"$description\"" "\"CompanyName\", \"Pellik\"" "\"LegalCopyright\", \"Copyright (C) Pellik\""; do
    has "$resources" "VALUE $value" || fail "$name" "no VALUE $value in its version resource"
  done
  local sizes
  sizes=$(icon_sizes "$resources" | sort -n | tr '\n' ' ')
  [[ $sizes == "16 20 24 32 40 48 64 256 " ]] || fail "$name" "icon sizes are '$sizes', not 16 20 24 32 40 48 64 256"
  RESOURCES=$resources  # for the checks of the programs alone
}

for program in marvoli update; do
  file=$release_dir/$program.exe
  [[ -f $file ]] || { fail "$program.exe" "not in $release_dir"; continue; }
  description="Marvoli client"
  [[ $program == update ]] && description="Marvoli updater"
  check_common "$file" "$program.exe" "$description"
  for text in "version=\"\"$numbers\"\" processorArchitecture" \
    'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""' '>PerMonitorV2' \
    'requestedExecutionLevel level=""asInvoker""'; do
    has "$RESOURCES" "$text" || fail "$program.exe" "its manifest lacks $text"
  done
  sections=$($objdump -h "$file")
  grep -qE '^ *[0-9]+ \.reloc ' <<<"$sections" || fail "$program.exe" "no .reloc section"
  if grep -qE '^ *[0-9]+ \.(debug_|zdebug_)' <<<"$sections"; then fail "$program.exe" "still holds DWARF sections"; fi
  grep -qE '^ *[0-9]+ \.gnu_debuglink ' <<<"$sections" || fail "$program.exe" "no .gnu_debuglink to its symbols"
  $objdump -h "$file.debug" 2>/dev/null | grep -qE ' \.debug_info ' || fail "$program.exe" "no $program.exe.debug with .debug_info beside it"
done
check_common "$installer" "$(basename "$installer")" "Marvoli installer"

((failures == 0)) || exit 1
echo "check_windows_programs: $triple: marvoli.exe, update.exe and $(basename "$installer") are made as they should be"
