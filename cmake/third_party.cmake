# Libraries built here from Debian's source packages instead of linked from the
# installed ones, when the installed build carries more than the project uses.
#
#   marvoli_third_party(<name>
#     SOURCE_PACKAGE <Debian source package>
#     LIBRARIES <archive built, as installed under lib/>...
#     [CMAKE_ARGS <arguments for the package's own CMake build>...]
#     [CONFIGURE_ARGS <arguments for its ./configure, for a package built with autotools>...]
#     [LINK <what the archives need in turn>...]
#     [DEFINITIONS <compile definitions for the users>...])
#
# makes the imported target third_party::<name>. The source is fetched with
# `apt-get source` through a sources list of its own (the machine's apt
# configuration is left alone), built static with the package's CMake build, or
# its configure script when CONFIGURE_ARGS is given (in a cross build, with the
# same toolchain file or for the same host triple), and installed under
# ${MARVOLI_THIRD_PARTY_DIR}/<name>, at configure time.
#
# By default that folder is the machine's cache, outside every build folder
# and shared by all build folders of the same toolchain:
# ${XDG_CACHE_HOME:-~/.cache}/marvoli/third-party/<target>-<compiler>-<version>.
# A result is kept for the source package's version and the build's recipe
# (compiler, arguments): a configure reuses it while both stay the same. The
# version is the one the private list of Debian's source packages offers; the
# list is refreshed at most once a day, so a configure mostly needs no network.
# When a fetch fails the configure stops and says why.

if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(marvoli_cache_root $ENV{XDG_CACHE_HOME})
else()
  set(marvoli_cache_root $ENV{HOME}/.cache)
endif()
execute_process(COMMAND ${CMAKE_C_COMPILER} -dumpmachine OUTPUT_VARIABLE marvoli_compiler_target
                OUTPUT_STRIP_TRAILING_WHITESPACE)
string(TOLOWER "${marvoli_compiler_target}-${CMAKE_C_COMPILER_ID}-${CMAKE_C_COMPILER_VERSION}" marvoli_toolchain_key)
set(MARVOLI_THIRD_PARTY_DIR ${marvoli_cache_root}/marvoli/third-party/${marvoli_toolchain_key} CACHE PATH
    "Where the libraries built from Debian source packages are fetched, built and installed")
set(MARVOLI_DEBIAN_MIRROR http://deb.debian.org CACHE STRING
    "Debian mirror the third-party source packages come from (with /debian and /debian-security below it)")

# Runs a command and stops the configure with `what` and its output if it fails.
function(marvoli_third_party_run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${output}")
  endif()
endfunction()

# The apt-get options that point apt at the private sources list and state;
# refreshes the private list of source packages when it is missing or older
# than a day (a stale one is kept, with a warning, when the mirror cannot be
# reached). Sets MARVOLI_DEBIAN_CODENAME in the caller.
function(marvoli_debian_source_options out)
  set(apt_dir ${MARVOLI_THIRD_PARTY_DIR}/apt)
  file(STRINGS /etc/os-release codename_line REGEX "^VERSION_CODENAME=")
  string(REGEX REPLACE "^VERSION_CODENAME=\"?([a-z]+)\"?$" "\\1" codename "${codename_line}")
  set(MARVOLI_DEBIAN_CODENAME ${codename} PARENT_SCOPE)
  if(NOT codename)
    message(FATAL_ERROR "third party: no VERSION_CODENAME in /etc/os-release; not a Debian system?")
  endif()
  set(keyring "[signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]")
  file(MAKE_DIRECTORY ${apt_dir}/lists/partial ${apt_dir}/cache/archives/partial)
  set(sources
      "deb-src ${keyring} ${MARVOLI_DEBIAN_MIRROR}/debian ${codename} main\n"
      "deb-src ${keyring} ${MARVOLI_DEBIAN_MIRROR}/debian ${codename}-updates main\n"
      "deb-src ${keyring} ${MARVOLI_DEBIAN_MIRROR}/debian-security ${codename}-security main\n")
  string(CONCAT sources ${sources})
  execute_process(COMMAND id -un OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(options
      -o Dir::Etc::SourceList=${apt_dir}/sources.list
      -o Dir::Etc::SourceParts=/dev/null
      -o Dir::State::Lists=${apt_dir}/lists
      -o Dir::Cache=${apt_dir}/cache
      # The private folders belong to whoever configures; apt's download user may not write there.
      -o APT::Sandbox::User=${user})
  set(${out} ${options} PARENT_SCOPE)
  get_property(checked GLOBAL PROPERTY marvoli_debian_sources_checked)
  if(checked)
    return()
  endif()
  set_property(GLOBAL PROPERTY marvoli_debian_sources_checked TRUE)

  # Build folders that share the cache configure at the same time: one refreshes.
  file(LOCK ${apt_dir}/refresh.lock GUARD FUNCTION TIMEOUT 600)
  set(refreshed ${apt_dir}/refreshed-from.txt)
  set(fresh FALSE)
  if(EXISTS ${refreshed})
    file(READ ${refreshed} listed)
    file(TIMESTAMP ${refreshed} then "%s")
    string(TIMESTAMP now "%s")
    math(EXPR age "${now} - ${then}")
    if(listed STREQUAL sources AND age LESS 86400)
      set(fresh TRUE)
    endif()
  endif()
  if(fresh)
    return()
  endif()
  file(WRITE ${apt_dir}/sources.list "${sources}")
  message(STATUS "third party: updating the private list of Debian source packages (${codename})")
  execute_process(COMMAND apt-get ${options} -q update RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  # apt-get update answers 0 even when every index failed to download.
  if(NOT status EQUAL 0 OR output MATCHES "(^|\n)(E:|W: Failed to fetch|Err:)")
    set(why
        "third party: could not fetch the list of Debian source packages from ${MARVOLI_DEBIAN_MIRROR} "
        "(offline?). The libraries built from source need it once; configure again "
        "when the mirror is reachable, or set MARVOLI_DEBIAN_MIRROR to one that is, or, for curl, "
        "configure with -DMARVOLI_MINIMAL_CURL=OFF to link the installed libcurl instead.\n"
        "apt-get said:\n${output}")
    if(EXISTS ${refreshed} AND listed STREQUAL sources)
      message(WARNING "Keeping the list fetched before. " ${why})
      return()
    endif()
    message(FATAL_ERROR ${why})
  endif()
  file(WRITE ${refreshed} "${sources}")
endfunction()

# Sets `out` to the version of the source package `package` that the private
# list offers (the one `apt-get source` fetches), from the list alone.
function(marvoli_debian_source_version package out)
  marvoli_debian_source_options(options)
  execute_process(COMMAND apt-get ${options} -q source --print-uris ${package}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0 OR NOT output MATCHES "'[^']*/${package}_([^'/]*)\\.dsc'")
    message(FATAL_ERROR "third party: the list of Debian source packages has no ${package}:\n${output}")
  endif()
  string(REPLACE "%2b" "+" version "${CMAKE_MATCH_1}")  # the URI encodes the plus sign
  set(${out} ${version} PARENT_SCOPE)
endfunction()

# Fetches and unpacks (with Debian's patches applied) the source package into a
# fresh folder; sets `out` to the unpacked tree.
function(marvoli_fetch_debian_source package out)
  marvoli_debian_source_options(options)
  set(work ${MARVOLI_THIRD_PARTY_DIR}/source/${package})
  message(STATUS "third party: fetching Debian's ${package} source package")
  # The newest version first; a mirror may list a security update whose files it
  # does not hold (seen: a 404 for the .dsc), so the release's own version is
  # the second try.
  set(said "")
  foreach(wanted IN ITEMS ${package} ${package}/${MARVOLI_DEBIAN_CODENAME})
    file(REMOVE_RECURSE ${work})
    file(MAKE_DIRECTORY ${work})
    execute_process(COMMAND apt-get ${options} -q source ${wanted} WORKING_DIRECTORY ${work}
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    string(APPEND said "apt-get source ${wanted}:\n${output}\n")
    file(GLOB trees LIST_DIRECTORIES true ${work}/${package}-*)
    list(FILTER trees EXCLUDE REGEX "\\.(dsc|tar\\..*|asc)$")
    if(status EQUAL 0 AND trees)
      break()
    endif()
  endforeach()
  if(NOT status EQUAL 0 OR NOT trees)
    message(FATAL_ERROR
      "third party: could not fetch or unpack Debian's ${package} source package (offline? dpkg-dev "
      "missing? scripts/setup.sh installs it).\n${said}")
  endif()
  list(GET trees 0 tree)
  set(${out} ${tree} PARENT_SCOPE)
endfunction()

# The package's own CMake build, static, installed under `prefix`.
function(marvoli_third_party_cmake source build prefix unpacked cores)
  set(options "")
  if(CMAKE_C_COMPILER_LAUNCHER)
    list(APPEND options -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER})
  endif()
  if(CMAKE_TOOLCHAIN_FILE)
    file(REAL_PATH ${CMAKE_TOOLCHAIN_FILE} toolchain BASE_DIRECTORY ${CMAKE_SOURCE_DIR})
    list(APPEND options -DCMAKE_TOOLCHAIN_FILE=${toolchain})
  endif()
  marvoli_third_party_run("third party: configuring ${unpacked}"
    ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${CMAKE_GENERATOR}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
    ${options}
    -DCMAKE_INSTALL_PREFIX=${prefix} -DCMAKE_INSTALL_LIBDIR=lib
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON ${ARGN})
  marvoli_third_party_run("third party: building ${unpacked}"
    ${CMAKE_COMMAND} --build ${build} --target install --parallel ${cores})
endfunction()

# The package's configure script and make, static, installed under `prefix`; in a
# cross build for the compiler's own target triple.
function(marvoli_third_party_autotools source build prefix unpacked cores)
  set(host "")
  if(CMAKE_CROSSCOMPILING)
    execute_process(COMMAND ${CMAKE_C_COMPILER} -dumpmachine OUTPUT_VARIABLE triple
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(host --host=${triple})
  endif()
  file(MAKE_DIRECTORY ${build})
  # Debian's source holds only configure.ac when the package regenerates its build
  # scripts itself (dh-autoreconf).
  if(NOT EXISTS ${source}/configure)
    marvoli_third_party_run("third party: making the configure script of ${unpacked}"
      autoreconf -fi WORKING_DIRECTORY ${source})
  endif()
  marvoli_third_party_run("third party: configuring ${unpacked}"
    ${CMAKE_COMMAND} -E env CC=${CMAKE_C_COMPILER} CFLAGS=-O2
    ${source}/configure ${host} --prefix=${prefix} --libdir=${prefix}/lib --enable-static --disable-shared ${ARGN}
    WORKING_DIRECTORY ${build})
  marvoli_third_party_run("third party: building ${unpacked}" make -C ${build} -j${cores} install)
endfunction()

function(marvoli_third_party name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE_PACKAGE" "LIBRARIES;CMAKE_ARGS;CONFIGURE_ARGS;LINK;DEFINITIONS")
  set(prefix ${MARVOLI_THIRD_PARTY_DIR}/${name})
  set(build ${MARVOLI_THIRD_PARTY_DIR}/build/${name})
  # What the built result depends on: a change to any of it builds again.
  marvoli_debian_source_version(${arg_SOURCE_PACKAGE} version)
  set(recipe "${arg_SOURCE_PACKAGE} ${version}|${CMAKE_C_COMPILER}|${arg_CMAKE_ARGS}")
  if(arg_CONFIGURE_ARGS)
    string(APPEND recipe "|configure ${arg_CONFIGURE_ARGS}")
  endif()
  # Build folders may share the folder (MARVOLI_THIRD_PARTY_DIR) and configure at
  # the same time: one checks and builds while the others wait.
  file(MAKE_DIRECTORY ${MARVOLI_THIRD_PARTY_DIR})
  file(LOCK ${MARVOLI_THIRD_PARTY_DIR}/${name}.lock GUARD FUNCTION TIMEOUT 3600)
  set(stamp ${prefix}/built-with.txt)
  set(built "")
  if(EXISTS ${stamp})
    file(READ ${stamp} built)
  endif()
  if(NOT built STREQUAL recipe)
    string(TIMESTAMP started "%s")
    marvoli_fetch_debian_source(${arg_SOURCE_PACKAGE} source)
    get_filename_component(unpacked ${source} NAME)
    message(STATUS "third party: building ${unpacked} (static) into ${prefix}")
    file(REMOVE_RECURSE ${build} ${prefix})
    # The CPUs this process may use (nproc honours the affinity mask), not every
    # core of the machine.
    execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(arg_CONFIGURE_ARGS)
      marvoli_third_party_autotools(${source} ${build} ${prefix} ${unpacked} ${cores} ${arg_CONFIGURE_ARGS})
    else()
      marvoli_third_party_cmake(${source} ${build} ${prefix} ${unpacked} ${cores} ${arg_CMAKE_ARGS})
    endif()
    foreach(library IN LISTS arg_LIBRARIES)
      if(NOT EXISTS ${prefix}/lib/${library})
        message(FATAL_ERROR "third party: building ${unpacked} installed no ${prefix}/lib/${library}")
      endif()
    endforeach()
    file(WRITE ${stamp} "${recipe}")
    string(TIMESTAMP finished "%s")
    math(EXPR seconds "${finished} - ${started}")
    message(STATUS "third party: ${unpacked} fetched and built in ${seconds} s")
  endif()

  # The first archive is the library itself; the others (if any) are what it needs.
  list(TRANSFORM arg_LIBRARIES PREPEND ${prefix}/lib/)
  list(POP_FRONT arg_LIBRARIES library)
  add_library(third_party::${name} STATIC IMPORTED GLOBAL)
  set_target_properties(third_party::${name} PROPERTIES
    IMPORTED_LOCATION ${library}
    INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include
    INTERFACE_COMPILE_DEFINITIONS "${arg_DEFINITIONS}"
    INTERFACE_LINK_LIBRARIES "${arg_LIBRARIES};${arg_LINK}")
endfunction()
