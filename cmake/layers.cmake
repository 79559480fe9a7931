# The layers in the build: every library of platform/, common/, client/ and
# updater/ links only libraries of its own layer or the layers below it, and
# waits for the include check (check_layers.cmake) before it compiles.
# Included by the top-level CMakeLists.txt after those folders are added.

# Rank of each layer: a target may link targets of the same or a lower rank.
set(marvoli_layer_rank_platform 0)
set(marvoli_layer_rank_common 1)
set(marvoli_layer_rank_client 2)
set(marvoli_layer_rank_updater 2)
set(marvoli_layers platform common client updater)
# Libraries only the platform layer may link: the ones it wraps.
set(marvoli_platform_library_pattern "^(CURL::|PNG::|Iconv::|unicorn)|/lib(curl|png|fltk|unicorn)[^/]*$|^fltk")

# The layer of a target or folder of the tree (empty outside the layers).
function(marvoli_layer_of directory out)
  cmake_path(RELATIVE_PATH directory BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
  string(REGEX MATCH "^[a-z]+" top "${relative}")
  if(top IN_LIST marvoli_layers)
    set(${out} ${top} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Every target defined in `directory` and the folders below it.
function(marvoli_targets_below directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    marvoli_targets_below(${subdirectory} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Fails the configuration when `target` (of `layer`) links a project library of a
# higher layer or outside the layers, or a platform library from above platform/.
function(marvoli_check_links target layer)
  set(links "")
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(value ${target} ${property})
    if(value)
      list(APPEND links ${value})
    endif()
  endforeach()
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
    if(NOT layer STREQUAL "platform" AND link MATCHES "${marvoli_platform_library_pattern}")
      message(FATAL_ERROR "${target} (${layer}/) links ${link}: only platform/ uses that library; "
                          "reach it through a platform library")
    endif()
    if(NOT TARGET ${link})
      continue()
    endif()
    get_target_property(imported ${link} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(link_directory ${link} SOURCE_DIR)
    marvoli_layer_of(${link_directory} link_layer)
    if(NOT link_layer)
      message(FATAL_ERROR "${target} (${layer}/) links ${link}, which is outside the layers")
    endif()
    if(marvoli_layer_rank_${link_layer} GREATER marvoli_layer_rank_${layer})
      message(FATAL_ERROR "${target} (${layer}/) links ${link} of ${link_layer}/, a layer above it")
    endif()
  endforeach()
endfunction()

file(GLOB_RECURSE marvoli_layered_sources CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/platform/*.h ${PROJECT_SOURCE_DIR}/platform/*.cpp
     ${PROJECT_SOURCE_DIR}/common/*.h ${PROJECT_SOURCE_DIR}/common/*.cpp
     ${PROJECT_SOURCE_DIR}/client/*.h ${PROJECT_SOURCE_DIR}/client/*.cpp
     ${PROJECT_SOURCE_DIR}/updater/*.h ${PROJECT_SOURCE_DIR}/updater/*.cpp)
set(marvoli_layer_stamp ${PROJECT_BINARY_DIR}/layer_check.stamp)
add_custom_command(
  OUTPUT ${marvoli_layer_stamp}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${marvoli_layer_stamp}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake ${marvoli_layered_sources}
  COMMENT "Checking that includes follow the layers"
  VERBATIM)
add_custom_target(marvoli_layer_check DEPENDS ${marvoli_layer_stamp})

# The layers this build added (the Windows build leaves some out).
get_property(marvoli_added_folders DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
foreach(layer IN LISTS marvoli_layers)
  if(NOT ${PROJECT_SOURCE_DIR}/${layer} IN_LIST marvoli_added_folders)
    continue()
  endif()
  marvoli_targets_below(${PROJECT_SOURCE_DIR}/${layer} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    marvoli_check_links(${target} ${layer})
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      add_dependencies(${target} marvoli_layer_check)
    endif()
  endforeach()
endforeach()
