#!/usr/bin/env bash
# ia32_probe.sh [--wine]: whether 32-bit x86 programs can start on this machine.
# Builds a tiny static 32-bit Linux program with binutils and runs it: it starts
# only on a kernel with IA32 emulation, which wine's 32-bit loader needs too.
# With --wine, wine's 32-bit loader (Debian's wine32:i386) must be installed
# as well. Exits 0 when they can; otherwise prints one line saying why and
# exits 1.
#
# MARVOLI_SIMULATE_NO_IA32=1 answers as a kernel without the emulation would,
# so that what depends on this answer can be tried on any machine.
set -euo pipefail

if [[ ${MARVOLI_SIMULATE_NO_IA32:-0} == 1 ]]; then
  echo "no IA32 emulation in this kernel (simulated by MARVOLI_SIMULATE_NO_IA32=1)"
  exit 1
fi
if ! command -v as >/dev/null || ! command -v ld >/dev/null; then
  echo "no binutils (as, ld) to build the 32-bit probe with"
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/marvoli-ia32-probe-XXXXXX")
trap 'rm -rf "$work"' EXIT
# _exit(42) through the 32-bit system call gate: a status no failed exec gives.
cat >"$work/probe.s" <<'EOF'
    .globl _start
_start:
    movl $1, %eax
    movl $42, %ebx
    int $0x80
EOF
if ! as --32 -o "$work/probe.o" "$work/probe.s" 2>"$work/err" ||
  ! ld -m elf_i386 -static -o "$work/probe" "$work/probe.o" 2>>"$work/err"; then
  echo "binutils could not build the 32-bit probe: $(head -n1 "$work/err")"
  exit 1
fi
status=0
"$work/probe" 2>/dev/null || status=$?
if ((status != 42)); then
  echo "no IA32 emulation in this kernel: a static 32-bit program gave status $status"
  exit 1
fi

if [[ ${1:-} == --wine && ! -x /usr/lib/wine/wine ]]; then
  echo "wine's 32-bit loader is not installed (wine32:i386; scripts/setup.sh windows installs it)"
  exit 1
fi
exit 0
