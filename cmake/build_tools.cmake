# Programs the build runs to make its own data and sources (the start picture and
# icon, the packed skin, embedded bytes). A native build runs them directly and a
# cross build through its emulator (wine for x86-64 Windows). The i686 Windows
# build has no emulator here (32-bit programs cannot start on this kernel), so it
# runs those of a Linux build of the same tree, named by MARVOLI_HOST_TOOLS_DIR.

set(MARVOLI_HOST_TOOLS_DIR "" CACHE PATH
    "A Linux build folder of this tree whose build tools a cross build without an emulator runs")

# Sets `out` to the command a custom command runs for the build tool `target`,
# which a Linux build makes as <MARVOLI_HOST_TOOLS_DIR>/<relative_path>.
function(marvoli_build_tool out target relative_path)
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    if(NOT MARVOLI_HOST_TOOLS_DIR)
      message(FATAL_ERROR "This build cannot run its own ${target}: configure it with "
                          "-DMARVOLI_HOST_TOOLS_DIR=<a Linux build folder of this tree> "
                          "(scripts/test-windows.sh passes its Linux build)")
    endif()
    set(${out} ${MARVOLI_HOST_TOOLS_DIR}/${relative_path} PARENT_SCOPE)
  else()
    set(${out} ${target} PARENT_SCOPE)
  endif()
endfunction()
