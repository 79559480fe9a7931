# 32-bit Windows build with Debian's mingw-w64 (posix threads): the programs'
# own 32-bit form. It is built and checked, not run: this machine's kernel has
# no 32-bit emulation, so wine cannot start 32-bit programs here.
set(MARVOLI_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw_common.cmake)
