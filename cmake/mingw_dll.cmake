# Freestanding 32-bit Windows DLLs built from our own C sources with the i686 mingw
# cross compiler: no C runtime, DllMain@12 as the entry point, exports from a .def
# file (their @N decorations removed), a fixed preferred address, and import
# libraries for host modules made from .def files.

find_program(MARVOLI_MINGW_GCC i686-w64-mingw32-gcc REQUIRED)
find_program(MARVOLI_MINGW_DLLTOOL i686-w64-mingw32-dlltool REQUIRED)

# marvoli_mingw_import_library(<output .a> <.def>): the import table names the
# functions without their @N decoration (dlltool -k).
function(marvoli_mingw_import_library output def)
  add_custom_command(OUTPUT ${output}
    COMMAND ${MARVOLI_MINGW_DLLTOOL} -k -d ${def} -l ${output}
    DEPENDS ${def}
    COMMENT "Import library ${output}"
    VERBATIM)
endfunction()

# marvoli_mingw_dll(<output .dll> SOURCES <c files> DEF <.def> IMAGE_BASE <address>
#                   [LIBS <import libraries>])
function(marvoli_mingw_dll output)
  cmake_parse_arguments(ARG "" "DEF;IMAGE_BASE" "SOURCES;LIBS" ${ARGN})
  add_custom_command(OUTPUT ${output}
    COMMAND ${MARVOLI_MINGW_GCC} -O2 -std=c11 -Wall -Wextra -ffreestanding -fno-asynchronous-unwind-tables
            -shared -nostdlib -e _DllMain@12 -Wl,--image-base=${ARG_IMAGE_BASE} -Wl,--kill-at
            -o ${output} ${ARG_SOURCES} ${ARG_DEF} ${ARG_LIBS} -lgcc
    DEPENDS ${ARG_SOURCES} ${ARG_DEF} ${ARG_LIBS}
    COMMENT "32-bit DLL ${output}"
    VERBATIM)
endfunction()
