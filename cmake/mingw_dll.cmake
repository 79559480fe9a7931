# Freestanding 32-bit Windows DLLs built from our own C sources with the i686 mingw
# cross compiler: no C runtime, DllMain@12 as the entry point, exports from a .def
# file (their @N decorations removed), a fixed preferred address, and import
# libraries for host modules made from .def files. The skin engine the client
# carries and the test fixtures are built by the same recipe.
#
# MARVOLI_MINGW_FOUND tells whether the cross compiler is there; the functions
# stop the configuration when it is not.

find_program(MARVOLI_MINGW_GCC i686-w64-mingw32-gcc)
find_program(MARVOLI_MINGW_DLLTOOL i686-w64-mingw32-dlltool)
if(MARVOLI_MINGW_GCC AND MARVOLI_MINGW_DLLTOOL)
  set(MARVOLI_MINGW_FOUND TRUE)
else()
  set(MARVOLI_MINGW_FOUND FALSE)
endif()

function(marvoli_require_mingw)
  if(NOT MARVOLI_MINGW_FOUND)
    message(FATAL_ERROR "i686-w64-mingw32-gcc and i686-w64-mingw32-dlltool are needed (scripts/setup.sh)")
  endif()
endfunction()

# marvoli_mingw_import_library(<output .a> <.def>): the import table names the
# functions without their @N decoration (dlltool -k).
function(marvoli_mingw_import_library output def)
  marvoli_require_mingw()
  add_custom_command(OUTPUT ${output}
    COMMAND ${MARVOLI_MINGW_DLLTOOL} -k -d ${def} -l ${output}
    DEPENDS ${def}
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
  add_custom_command(OUTPUT ${output}
    COMMAND ${MARVOLI_MINGW_GCC} -std=c11 -O2 -Wall -Wextra -Werror
            -ffreestanding -fno-stack-protector -fno-asynchronous-unwind-tables
            -I${PROJECT_SOURCE_DIR}
            -shared -nostdlib -e _DllMain@12 -s
            -Wl,--image-base,${ARG_IMAGE_BASE} -Wl,--kill-at -Wl,--no-insert-timestamp
            -o ${output} ${ARG_SOURCES} ${ARG_DEF} ${ARG_LIBS} -lgcc
    DEPENDS ${ARG_SOURCES} ${ARG_HEADERS} ${ARG_DEF} ${ARG_LIBS}
    COMMENT "32-bit DLL ${output}"
    VERBATIM)
endfunction()
