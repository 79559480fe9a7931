# The installed libraries the programs link statically, for a faster start:
# each shared library costs its page faults and relocations before main.
# Included by the top-level CMakeLists.txt before any folder.
#
#   marvoli_system_library(<target> <pkg-config module>)
#
# makes <target> for an installed library found through pkg-config: its own
# archive (lib<name>.a) with the system libraries it needs in turn, or the
# shared library when MARVOLI_STATIC_LIBRARIES is off.

option(MARVOLI_STATIC_LIBRARIES "Link the installed PCRE2, liblzma and Unicorn statically, and OpenSSL in the shipped programs" ON)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# OpenSSL is static only in the programs marked with marvoli_static_openssl():
# test programs also load the installed cpp-httplib, which needs the shared
# OpenSSL, and two copies of OpenSSL in one process would each keep state of
# their own. Made before any find_package(OpenSSL), which then keeps them.
find_path(MARVOLI_OPENSSL_INCLUDE_DIR openssl/ssl.h REQUIRED)
set(marvoli_static_openssl "$<BOOL:$<TARGET_PROPERTY:MARVOLI_STATIC_OPENSSL>>")
foreach(part IN ITEMS Crypto SSL)
  string(TOLOWER ${part} name)
  find_library(MARVOLI_OPENSSL_${part}_SHARED ${name} REQUIRED)
  find_library(MARVOLI_OPENSSL_${part}_ARCHIVE lib${name}.a REQUIRED)
  add_library(OpenSSL::${part} INTERFACE IMPORTED GLOBAL)
  target_include_directories(OpenSSL::${part} SYSTEM INTERFACE ${MARVOLI_OPENSSL_INCLUDE_DIR})
  target_link_libraries(OpenSSL::${part} INTERFACE
    "$<${marvoli_static_openssl}:${MARVOLI_OPENSSL_${part}_ARCHIVE}>"
    "$<$<NOT:${marvoli_static_openssl}>:${MARVOLI_OPENSSL_${part}_SHARED}>")
endforeach()
target_link_libraries(OpenSSL::SSL INTERFACE OpenSSL::Crypto)
target_link_libraries(OpenSSL::Crypto INTERFACE ${CMAKE_DL_LIBS} Threads::Threads)
find_package(OpenSSL REQUIRED)

# Links OpenSSL statically into the program `target` when MARVOLI_STATIC_LIBRARIES
# is on, unless the installed libcurl (which loads the shared OpenSSL) is linked.
function(marvoli_static_openssl target)
  if(MARVOLI_STATIC_LIBRARIES AND MARVOLI_MINIMAL_CURL)
    set_target_properties(${target} PROPERTIES MARVOLI_STATIC_OPENSSL ON)
  endif()
endfunction()

# FindLibLZMA takes the archive when it is named before it searches.
if(MARVOLI_STATIC_LIBRARIES)
  find_library(MARVOLI_LIBLZMA_ARCHIVE liblzma.a REQUIRED)
  set(LIBLZMA_LIBRARY_RELEASE ${MARVOLI_LIBLZMA_ARCHIVE})
endif()

function(marvoli_system_library target module)
  if(TARGET ${target})
    return()
  endif()
  string(MAKE_C_IDENTIFIER "marvoli_${module}" prefix)
  pkg_check_modules(${prefix} REQUIRED ${module})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${${prefix}_INCLUDE_DIRS})
  if(NOT MARVOLI_STATIC_LIBRARIES)
    target_link_directories(${target} INTERFACE ${${prefix}_LIBRARY_DIRS})
    target_link_libraries(${target} INTERFACE ${${prefix}_LIBRARIES})
    return()
  endif()
  # The module's own libraries as archives; what they need from the system
  # (libm, libpthread) stays shared.
  foreach(name IN LISTS ${prefix}_LIBRARIES)
    find_library(${prefix}_${name}_archive lib${name}.a HINTS ${${prefix}_LIBRARY_DIRS} REQUIRED)
    target_link_libraries(${target} INTERFACE ${${prefix}_${name}_archive})
  endforeach()
  set(needs ${${prefix}_STATIC_LIBRARIES})
  list(REMOVE_ITEM needs ${${prefix}_LIBRARIES})
  target_link_libraries(${target} INTERFACE ${needs} Threads::Threads)
endfunction()
