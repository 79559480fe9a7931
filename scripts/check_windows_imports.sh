#!/usr/bin/env bash
# check_windows_imports.sh <mingw triple> <build folder>: fails when a .exe of
# the build imports a DLL that is not part of Windows itself. libgcc,
# libstdc++, winpthread and the libraries built from source are linked
# statically; a DLL of theirs in an import table means a program that does not
# start on a machine without them.
set -euo pipefail
triple=$1
folder=$2
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comctl32|comdlg32|uxtheme|msimg32|wininet|winhttp|urlmon|bcrypt|crypt32|ws2_32|iphlpapi|msvcrt|shlwapi|version|dwmapi|userenv|secur32|ntdll|api-ms-win-.*)\.dll$'

# Not wine's own programs in a prefix someone made inside the build folder.
mapfile -t programs < <(find "$folder" -name '*.exe' -not -path '*/third_party/*' -not -path '*/CMakeFiles/*' \
  -not -path '*/drive_c/*' | sort)
if ((${#programs[@]} == 0)); then
  echo "check_windows_imports: no .exe in $folder" >&2
  exit 1
fi
bad=0
for program in "${programs[@]}"; do
  while read -r dll; do
    if ! [[ ${dll,,} =~ $system_dlls ]]; then
      echo "check_windows_imports: $program imports $dll, which is not a Windows system DLL" >&2
      bad=1
    fi
  done < <("$triple-objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p')
done
((bad == 0)) || exit 1
echo "check_windows_imports: ${#programs[@]} programs in $folder import only system DLLs"
