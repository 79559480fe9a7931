# 32-bit Windows build with Debian's mingw-w64 (posix threads): the programs'
# own 32-bit form, the Windows packages to take first. Its tests run under wine
# where the kernel starts 32-bit programs and wine32:i386 is installed
# (scripts/setup.sh windows, scripts/ia32_probe.sh); the build itself never needs wine.
set(MARVOLI_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw_common.cmake)
