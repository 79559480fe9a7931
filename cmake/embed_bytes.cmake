# Constant data carried inside a program (the start picture, the skin engine, the
# skin block): a file's bytes compiled into a source behind an accessor.
#
# marvoli_embed_bytes(<file> <source .cpp> <header> <function>): <source> defines
# std::span<const unsigned char> <function>() over <file>'s bytes, as declared in
# <header> (its include path from the tree root).

if(NOT TARGET embed_bytes)
  add_executable(embed_bytes ${CMAKE_CURRENT_LIST_DIR}/embed_bytes/embed_bytes.cpp)
endif()

function(marvoli_embed_bytes file source header function)
  marvoli_build_tool(embed_bytes_command embed_bytes client/skin/embed_bytes)
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${embed_bytes_command} ${file} ${source} ${header} ${function}
    DEPENDS ${embed_bytes_command} ${file}
    COMMENT "Embedding ${function}"
    VERBATIM)
endfunction()
