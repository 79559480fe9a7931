#!/usr/bin/env bash
# Makes the Linux .tar.gz with CPack from a built tree, then checks it as a
# user would meet it: every entry inside one top folder (nothing lands beside
# the archive or outside), the two programs and the settings file there,
# unpacked into a folder the user owns and may write (the updater replaces
# the client beside itself), the programs executable and the client able to
# start from there; the programs stripped, with a debug link to the symbols
# that the build keeps.
#   tarball_round_trip.sh BUILD_DIR
set -euo pipefail
build_dir=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/marvoli-tarball-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "tarball_round_trip: $*" >&2; exit 1; }

cpack -G TGZ --config "$build_dir/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
archive=$(find "$work/packages" -maxdepth 1 -name 'marvoli-*.tar.gz' | head -n1)
[[ -n $archive ]] || fail "no marvoli-*.tar.gz made"
top=$(basename "$archive" .tar.gz)

while IFS= read -r entry; do
  [[ $entry == "$top/"* || $entry == "$top" ]] || fail "entry outside $top/: $entry"
  [[ $entry != *..* ]] || fail "entry with ..: $entry"
done < <(tar -tzf "$archive")

mkdir "$work/home"
tar -xzf "$archive" -C "$work/home"
folder=$work/home/$top
for file in marvoli update marvoli.conf; do
  [[ -f $folder/$file ]] || fail "$file missing from $top/"
done
[[ $(ls -A "$work/home") == "$top" ]] || fail "unpacking made more than $top/: $(ls -A "$work/home")"
[[ $(stat -c %u "$folder") == "$(id -u)" ]] || fail "$top/ is not the user's"
[[ -w $folder ]] || fail "$top/ is not writable by the user"
[[ -x $folder/marvoli && -x $folder/update ]] || fail "the programs are not executable"
for program in marvoli update; do
  sections=$(readelf -S -W "$folder/$program")
  ! grep -qE ' \.(z?debug_[a-z_]+|symtab) ' <<<"$sections" || fail "$program ships its symbols or DWARF"
  grep -qE ' \.gnu_debuglink ' <<<"$sections" || fail "$program has no debug link to its symbols"
  [[ -f $build_dir/packaging/release/$program.debug ]] || fail "the build keeps no $program.debug"
done
[[ $(stat -c %a "$folder/marvoli.conf") != *[2367] ]] || fail "marvoli.conf is writable by others"
"$folder/marvoli" --print-layout | grep -q '^图片框1 ' || fail "the unpacked client does not start"
echo "tarball_round_trip: $(basename "$archive") unpacks into $top/ with marvoli, update and marvoli.conf"
