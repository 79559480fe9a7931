# 64-bit Windows build with Debian's mingw-w64 (posix threads). Its tests run
# under wine; the build itself never needs wine.
set(MARVOLI_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw_common.cmake)
