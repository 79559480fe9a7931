# The client's skin, built from source at build time:
# - the skin engine, a freestanding 32-bit Windows DLL cross-compiled from
#   skin_engine/*.c with the i686 mingw compiler (without that compiler the
#   client is built with an empty engine image and runs unskinned);
# - the skin block, packed by pack_skin from skin/marvoli.skin;
# both embedded as bytes in marvoli_skin_data (client/resources/skin_data.h).
# Included from client/CMakeLists.txt.

find_package(LibLZMA REQUIRED)

set(skin_resources ${CMAKE_CURRENT_LIST_DIR})
set(skin_engine_dir ${skin_resources}/skin_engine)
set(skin_out ${CMAKE_CURRENT_BINARY_DIR}/skin)
file(MAKE_DIRECTORY ${skin_out})

# The host side of the engine's LZMA import.
add_library(marvoli_skin_unpack STATIC ${CMAKE_CURRENT_SOURCE_DIR}/skin_unpack.cpp)
target_link_libraries(marvoli_skin_unpack PRIVATE LibLZMA::LibLZMA)

add_executable(embed_bytes ${skin_resources}/embed_bytes.cpp)
add_executable(pack_skin ${skin_resources}/pack_skin.cpp)
target_link_libraries(pack_skin PRIVATE LibLZMA::LibLZMA)

set(skin_block_file ${skin_out}/marvoli.she)
add_custom_command(
  OUTPUT ${skin_block_file}
  COMMAND pack_skin ${skin_resources}/skin/marvoli.skin ${skin_block_file}
  DEPENDS pack_skin ${skin_resources}/skin/marvoli.skin
  COMMENT "Packing the skin")

find_program(MARVOLI_MINGW_GCC i686-w64-mingw32-gcc)
find_program(MARVOLI_MINGW_DLLTOOL i686-w64-mingw32-dlltool)
if(MARVOLI_MINGW_GCC AND MARVOLI_MINGW_DLLTOOL)
  set(skin_engine_file ${skin_out}/skin_engine.dll)
  set(skin_host_import_library ${skin_out}/libmarvoli_host.a)
  set(skin_engine_sources
    ${skin_engine_dir}/skin_engine.c
    ${skin_engine_dir}/skin_description.c
    ${skin_engine_dir}/skin_palette.c
    ${skin_engine_dir}/freestanding.c)
  set(skin_engine_headers
    ${skin_engine_dir}/host_imports.h
    ${skin_engine_dir}/skin_description.h
    ${skin_engine_dir}/skin_palette.h
    ${skin_resources}/skin_format.h
    ${CMAKE_CURRENT_SOURCE_DIR}/skin_host_api.h)
  # Imports by plain name (-k drops the stdcall @N from the imported names).
  add_custom_command(
    OUTPUT ${skin_host_import_library}
    COMMAND ${MARVOLI_MINGW_DLLTOOL} -k -d ${skin_engine_dir}/marvoli_host.def -l ${skin_host_import_library}
    DEPENDS ${skin_engine_dir}/marvoli_host.def
    COMMENT "Making the skin engine's host import library")
  # No C library and no start-up files: DllMain is the entry, libgcc supplies
  # what the compiler itself may call. A fixed image base; relocations stay in
  # the image so it can load elsewhere. Exports keep their plain names.
  add_custom_command(
    OUTPUT ${skin_engine_file}
    COMMAND ${MARVOLI_MINGW_GCC} -std=c11 -O2 -Wall -Wextra -Werror
            -ffreestanding -fno-stack-protector -fno-asynchronous-unwind-tables
            -I${PROJECT_SOURCE_DIR}
            -shared -nostdlib -e _DllMain@12 -s
            -Wl,--image-base,0x6d400000 -Wl,--kill-at -Wl,--no-insert-timestamp
            -o ${skin_engine_file}
            ${skin_engine_sources} ${skin_engine_dir}/skin_engine.def ${skin_host_import_library} -lgcc
    DEPENDS ${skin_engine_sources} ${skin_engine_headers} ${skin_engine_dir}/skin_engine.def
            ${skin_host_import_library}
    COMMENT "Building the skin engine DLL")
else()
  message(STATUS "i686-w64-mingw32-gcc or -dlltool not found: the client is built without its skin engine")
  set(skin_engine_file ${skin_out}/no_skin_engine.dll)
  if(NOT EXISTS ${skin_engine_file})
    file(WRITE ${skin_engine_file} "")
  endif()
endif()

# marvoli_embed_bytes(FILE SOURCE FUNCTION): SOURCE defines FUNCTION() over FILE's bytes.
function(marvoli_embed_bytes file source function)
  add_custom_command(
    OUTPUT ${source}
    COMMAND embed_bytes ${file} ${source} client/resources/skin_data.h ${function}
    DEPENDS embed_bytes ${file}
    COMMENT "Embedding ${function}")
endfunction()
marvoli_embed_bytes(${skin_engine_file} ${skin_out}/skin_engine_image.cpp skin_engine_image)
marvoli_embed_bytes(${skin_block_file} ${skin_out}/skin_block.cpp skin_block)
add_library(marvoli_skin_data STATIC ${skin_out}/skin_engine_image.cpp ${skin_out}/skin_block.cpp)
