# The libraries of the Windows build, in place of the installed Linux ones
# (static_libraries.cmake, curl.cmake). Debian packages no mingw build of them
# except zlib, so PCRE2, libpng and libsodium are built here from Debian's source
# packages with the build's own toolchain (third_party.cmake), once per build
# folder or shared cache (MARVOLI_THIRD_PARTY_DIR). Everything is linked
# statically: the programs import only system DLLs.
#
# The targets carry the names the Linux build finds them under, so the folders
# that use them need no Windows branch of their own.

include(${CMAKE_CURRENT_LIST_DIR}/third_party.cmake)

# zlib from Debian's libz-mingw-w64-dev, found under the toolchain's root.
find_library(MARVOLI_MINGW_ZLIB libz.a REQUIRED)
find_path(MARVOLI_MINGW_ZLIB_INCLUDE zlib.h REQUIRED)
# find_package(ZLIB) takes the archive, not the DLL's import library.
set(ZLIB_LIBRARY ${MARVOLI_MINGW_ZLIB} CACHE FILEPATH "zlib for the Windows build: the static archive")

marvoli_third_party(pcre2
  SOURCE_PACKAGE pcre2
  LIBRARIES libpcre2-16.a
  DEFINITIONS PCRE2_STATIC
  CMAKE_ARGS
    -DPCRE2_BUILD_PCRE2_8=OFF -DPCRE2_BUILD_PCRE2_16=ON -DPCRE2_BUILD_PCRE2_32=OFF
    -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_JIT=OFF
    -DPCRE2_SUPPORT_LIBBZ2=OFF -DPCRE2_SUPPORT_LIBZ=OFF -DPCRE2_SUPPORT_LIBEDIT=OFF
    -DPCRE2_SUPPORT_LIBREADLINE=OFF)
add_library(pcre2::pcre2-16 ALIAS third_party::pcre2)

marvoli_third_party(png
  SOURCE_PACKAGE libpng1.6
  LIBRARIES libpng16.a
  LINK ${MARVOLI_MINGW_ZLIB}
  CMAKE_ARGS
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF
    -DZLIB_LIBRARY=${MARVOLI_MINGW_ZLIB} -DZLIB_INCLUDE_DIR=${MARVOLI_MINGW_ZLIB_INCLUDE})
add_library(PNG::PNG ALIAS third_party::png)

# The Ed25519 verifier of update signatures. --enable-minimal keeps the
# high-level signing and verifying API and drops the rest.
marvoli_third_party(sodium
  SOURCE_PACKAGE libsodium
  LIBRARIES libsodium.a
  DEFINITIONS SODIUM_STATIC
  CONFIGURE_ARGS --enable-minimal --disable-pie --without-pthreads)

# GoogleTest and GoogleMock from the sources Debian installs in /usr/src/googletest
# (its packages hold no mingw build), compiled with the project's toolchain.
if(MARVOLI_TESTS)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Its own CMake build names the targets GTest::gtest, GTest::gmock and their _main forms.
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# liblzma for the skin's unpacking, from Debian's xz-utils source (its CMake
# build makes the library only).
marvoli_third_party(lzma
  SOURCE_PACKAGE xz-utils
  LIBRARIES liblzma.a
  DEFINITIONS LZMA_API_STATIC
  CMAKE_ARGS -DBUILD_TESTING=OFF)
add_library(LibLZMA::LibLZMA ALIAS third_party::lzma)

# The Linux build's helpers for installed libraries, for the folders that call
# them: here every library is one made above, and everything is static.
function(marvoli_system_library target module)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "${target} (${module}) has no Windows build: add it to cmake/windows_libraries.cmake")
  endif()
endfunction()
function(marvoli_static_openssl target)
endfunction()
