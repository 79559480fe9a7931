# Freestanding Windows DLLs built from our own C sources with a mingw cross
# compiler: no C runtime, DllMain as the entry point, exports from a .def file
# (their @N decorations removed), a fixed preferred address, and import libraries
# for host modules made from .def files. The skin engine the client carries and
# the test fixtures are built by the same recipe, for the machine the loader runs
# them on:
# - i686 (PE32) for the emulated x86 of the Linux build and for the 32-bit
#   Windows build;
# - x86_64 (PE32+) for the 64-bit Windows build, which runs them natively.
#
# MARVOLI_MINGW_FOUND tells whether the cross compiler is there; the functions
# stop the configuration when it is not. MARVOLI_MINGW_DLL_ARCH says which one.

if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(MARVOLI_MINGW_DLL_ARCH x86_64)
  set(marvoli_mingw_entry DllMain)
else()
  set(MARVOLI_MINGW_DLL_ARCH i686)
  set(marvoli_mingw_entry _DllMain@12)
endif()
find_program(MARVOLI_MINGW_${MARVOLI_MINGW_DLL_ARCH}_GCC ${MARVOLI_MINGW_DLL_ARCH}-w64-mingw32-gcc)
find_program(MARVOLI_MINGW_${MARVOLI_MINGW_DLL_ARCH}_DLLTOOL ${MARVOLI_MINGW_DLL_ARCH}-w64-mingw32-dlltool)
set(MARVOLI_MINGW_GCC ${MARVOLI_MINGW_${MARVOLI_MINGW_DLL_ARCH}_GCC})
set(MARVOLI_MINGW_DLLTOOL ${MARVOLI_MINGW_${MARVOLI_MINGW_DLL_ARCH}_DLLTOOL})
if(MARVOLI_MINGW_GCC AND MARVOLI_MINGW_DLLTOOL)
  set(MARVOLI_MINGW_FOUND TRUE)
else()
  set(MARVOLI_MINGW_FOUND FALSE)
endif()

function(marvoli_require_mingw)
  if(NOT MARVOLI_MINGW_FOUND)
    message(FATAL_ERROR "${MARVOLI_MINGW_DLL_ARCH}-w64-mingw32-gcc and -dlltool are needed (scripts/setup.sh)")
  endif()
endfunction()

# The .def file as the compiler of MARVOLI_MINGW_DLL_ARCH needs it, in *result:
# 64-bit code knows no stdcall decoration, so there a copy without the @N
# suffixes is written to the build folder (ordinals, " @N", stay).
function(marvoli_mingw_def def result)
  if(MARVOLI_MINGW_DLL_ARCH STREQUAL "i686")
    set(${result} ${def} PARENT_SCOPE)
    return()
  endif()
  file(READ ${def} text)
  string(REGEX REPLACE "([A-Za-z0-9_])@[0-9]+" "\\1" text "${text}")
  get_filename_component(name ${def} NAME)
  string(MD5 folder_key ${def})
  set(undecorated ${CMAKE_BINARY_DIR}/mingw_def/${folder_key}/${name})
  file(CONFIGURE OUTPUT ${undecorated} CONTENT "${text}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  set(${result} ${undecorated} PARENT_SCOPE)
endfunction()

# marvoli_mingw_import_library(<output .a> <.def>): the import table names the
# functions without their @N decoration (dlltool -k).
function(marvoli_mingw_import_library output def)
  marvoli_require_mingw()
  marvoli_mingw_def(${def} def_for_arch)
  add_custom_command(OUTPUT ${output}
    COMMAND ${MARVOLI_MINGW_DLLTOOL} -k -d ${def_for_arch} -l ${output}
    DEPENDS ${def_for_arch}
    COMMENT "Import library ${output}"
    VERBATIM)
endfunction()

# marvoli_mingw_dll(<output .dll> SOURCES <c files> DEF <.def> IMAGE_BASE <address>
#                   [HEADERS <headers the sources include>] [LIBS <import libraries>])
#
# Warnings are errors: every source is our own. No stack protector, since no C
# runtime supplies its check; libgcc supplies what the compiler itself may call.
# The image is stripped of its symbol table (the loader reads only the export
# and import tables) and carries no time stamp, so the same sources give the
# same bytes; relocations stay in the image so it can load elsewhere. Headers
# are included from the tree root, as in the rest of the build.
function(marvoli_mingw_dll output)
  marvoli_require_mingw()
  cmake_parse_arguments(ARG "" "DEF;IMAGE_BASE" "SOURCES;HEADERS;LIBS" ${ARGN})
  marvoli_mingw_def(${ARG_DEF} def_for_arch)
  add_custom_command(OUTPUT ${output}
    COMMAND ${MARVOLI_MINGW_GCC} -std=c11 -O2 -Wall -Wextra -Werror
            -ffreestanding -fno-stack-protector -fno-asynchronous-unwind-tables
            -I${PROJECT_SOURCE_DIR}
            -shared -nostdlib -e ${marvoli_mingw_entry} -s
            -Wl,--image-base,${ARG_IMAGE_BASE} -Wl,--kill-at -Wl,--no-insert-timestamp
            -o ${output} ${ARG_SOURCES} ${def_for_arch} ${ARG_LIBS} -lgcc
    DEPENDS ${ARG_SOURCES} ${ARG_HEADERS} ${def_for_arch} ${ARG_LIBS}
    COMMENT "${MARVOLI_MINGW_DLL_ARCH} DLL ${output}"
    VERBATIM)
endfunction()
