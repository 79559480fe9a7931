# Programs the build runs to make its own data and sources (the start picture and
# icon, the packed skin, embedded bytes). A native build runs its own. A cross
# build (both Windows builds) runs those of a Linux build of the same tree, so
# that building never needs wine (wine runs the tests only):
# MARVOLI_HOST_TOOLS_DIR names that build folder. Left empty, the tree's
# configured Linux build-test or build folder is taken, and without one a
# Linux build of the tools alone is configured in <this build>/host-tools. The
# cross build brings the tools there up to date before it runs them (target
# marvoli_host_tools).

set(MARVOLI_HOST_TOOLS_DIR "" CACHE PATH
    "A Linux build folder of this tree whose build tools a cross build runs (empty: found or made)")

set(marvoli_build_tools embed_bytes pack_skin make_start_picture)
set(marvoli_build_tool_paths client/skin/embed_bytes client/skin/pack_skin client/make_start_picture)

# Whether `folder` is a configured build of this tree for this machine itself.
function(marvoli_is_linux_build out folder)
  set(${out} FALSE PARENT_SCOPE)
  if(EXISTS ${folder}/CMakeCache.txt)
    file(STRINGS ${folder}/CMakeCache.txt toolchain REGEX "^CMAKE_TOOLCHAIN_FILE:")
    file(STRINGS ${folder}/CMakeCache.txt home REGEX "^CMAKE_HOME_DIRECTORY:")
    string(REGEX REPLACE "^[^=]*=" "" home "${home}")
    if(NOT toolchain AND home STREQUAL PROJECT_SOURCE_DIR)
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

if(CMAKE_CROSSCOMPILING)
  if(NOT MARVOLI_HOST_TOOLS_DIR)
    foreach(candidate IN ITEMS build-test build)
      marvoli_is_linux_build(usable ${PROJECT_SOURCE_DIR}/${candidate})
      if(usable)
        set(host_tools_dir ${PROJECT_SOURCE_DIR}/${candidate})
        break()
      endif()
    endforeach()
    if(NOT host_tools_dir)
      # The tools need none of the tests, benches or the minimal libcurl.
      set(host_tools_dir ${CMAKE_BINARY_DIR}/host-tools)
      message(STATUS "Configuring a Linux build of the build tools in ${host_tools_dir}")
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX --unset=CFLAGS --unset=CXXFLAGS --unset=LDFLAGS
                ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${host_tools_dir} -G ${CMAKE_GENERATOR}
                -DCMAKE_BUILD_TYPE=Release -DMARVOLI_TESTS=OFF -DMARVOLI_BENCH=OFF -DMARVOLI_MINIMAL_CURL=OFF
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "Could not configure the Linux build of the build tools in ${host_tools_dir}:\n${output}")
      endif()
    endif()
    set(MARVOLI_HOST_TOOLS_DIR ${host_tools_dir} CACHE PATH
        "A Linux build folder of this tree whose build tools a cross build runs (empty: found or made)" FORCE)
    message(STATUS "The build tools come from the Linux build in ${MARVOLI_HOST_TOOLS_DIR}")
  endif()
  marvoli_is_linux_build(usable ${MARVOLI_HOST_TOOLS_DIR})
  if(NOT usable)
    message(FATAL_ERROR "MARVOLI_HOST_TOOLS_DIR (${MARVOLI_HOST_TOOLS_DIR}) is not a configured Linux build of this tree")
  endif()
  list(TRANSFORM marvoli_build_tool_paths PREPEND ${MARVOLI_HOST_TOOLS_DIR}/ OUTPUT_VARIABLE host_tool_files)
  add_custom_target(marvoli_host_tools
    COMMAND ${CMAKE_COMMAND} --build ${MARVOLI_HOST_TOOLS_DIR} --target ${marvoli_build_tools}
    BYPRODUCTS ${host_tool_files}
    COMMENT "Bringing the build tools in ${MARVOLI_HOST_TOOLS_DIR} up to date"
    VERBATIM)
endif()

# Sets `out` to what a custom command runs, and names in its DEPENDS, for the
# build tool `target`: the target itself, or in a cross build the Linux build's
# <MARVOLI_HOST_TOOLS_DIR>/<relative_path>.
function(marvoli_build_tool out target relative_path)
  if(CMAKE_CROSSCOMPILING)
    set(${out} ${MARVOLI_HOST_TOOLS_DIR}/${relative_path} PARENT_SCOPE)
  else()
    set(${out} ${target} PARENT_SCOPE)
  endif()
endfunction()
