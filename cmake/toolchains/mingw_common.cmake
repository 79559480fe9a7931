# What both Windows toolchains share. Included by the per-target toolchain files
# after they set MARVOLI_MINGW_TRIPLE.
#
# The posix thread model of Debian's mingw-w64 compilers is the one whose
# libstdc++ has std::thread and std::mutex. libgcc, libstdc++ and winpthread are
# linked statically (-static), so the programs import only system DLLs.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${MARVOLI_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MARVOLI_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MARVOLI_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MARVOLI_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Windows 7 is the oldest system whose APIs the platform layer calls (BCrypt,
# the W forms of every call); Unicode is the default for the generic names.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601 -DUNICODE -D_UNICODE")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601 -DUNICODE -D_UNICODE")

# CTest starts each test program through wine (scripts/wine-run.sh). Only the
# tests run it: the build's own tools come from a Linux build (cmake/build_tools.cmake).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run.sh)
