# 64-bit Windows build with Debian's mingw-w64 (posix threads). Its programs run
# on this machine under wine; CTest starts each test program through
# scripts/wine-run.sh.
set(MARVOLI_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw_common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run.sh)
