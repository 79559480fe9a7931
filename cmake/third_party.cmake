# Libraries built here from Debian's source packages instead of linked from the
# installed ones, when the installed build carries more than the project uses.
#
#   marvoli_third_party(<name>
#     SOURCE_PACKAGE <Debian source package>
#     LIBRARIES <archive built, as installed under lib/>...
#     [CMAKE_ARGS <arguments for the package's own CMake build>...]
#     [LINK <what the archives need in turn>...]
#     [DEFINITIONS <compile definitions for the users>...])
#
# makes the imported target third_party::<name>. The source is fetched with
# `apt-get source` through a sources list of its own (the machine's apt
# configuration is left alone), built static with the package's CMake build
# (a toolchain file in CMAKE_ARGS cross-builds it) and installed under
# ${MARVOLI_THIRD_PARTY_DIR}/<name>. That happens at configure time, once per
# build tree: a later configure with the same arguments reuses the result
# without the network. When the fetch fails the configure stops and says why.

set(MARVOLI_THIRD_PARTY_DIR ${CMAKE_BINARY_DIR}/third_party CACHE PATH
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
# updates the private package lists once per configure.
function(marvoli_debian_source_options out)
  set(apt_dir ${MARVOLI_THIRD_PARTY_DIR}/apt)
  file(STRINGS /etc/os-release codename_line REGEX "^VERSION_CODENAME=")
  string(REGEX REPLACE "^VERSION_CODENAME=\"?([a-z]+)\"?$" "\\1" codename "${codename_line}")
  if(NOT codename)
    message(FATAL_ERROR "third party: no VERSION_CODENAME in /etc/os-release; not a Debian system?")
  endif()
  set(keyring "[signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]")
  file(MAKE_DIRECTORY ${apt_dir}/lists/partial ${apt_dir}/cache/archives/partial)
  file(WRITE ${apt_dir}/sources.list
       "deb-src ${keyring} ${MARVOLI_DEBIAN_MIRROR}/debian ${codename} main\n"
       "deb-src ${keyring} ${MARVOLI_DEBIAN_MIRROR}/debian ${codename}-updates main\n"
       "deb-src ${keyring} ${MARVOLI_DEBIAN_MIRROR}/debian-security ${codename}-security main\n")
  execute_process(COMMAND id -un OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(options
      -o Dir::Etc::SourceList=${apt_dir}/sources.list
      -o Dir::Etc::SourceParts=/dev/null
      -o Dir::State::Lists=${apt_dir}/lists
      -o Dir::Cache=${apt_dir}/cache
      # The private folders belong to whoever configures; apt's download user may not write there.
      -o APT::Sandbox::User=${user})
  get_property(updated GLOBAL PROPERTY marvoli_debian_sources_updated)
  if(NOT updated)
    message(STATUS "third party: updating the private list of Debian source packages (${codename})")
    execute_process(COMMAND apt-get ${options} -q update RESULT_VARIABLE status OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
    # apt-get update answers 0 even when every index failed to download.
    if(NOT status EQUAL 0 OR output MATCHES "(^|\n)(E:|W: Failed to fetch|Err:)")
      message(FATAL_ERROR
        "third party: could not fetch the list of Debian source packages from ${MARVOLI_DEBIAN_MIRROR} "
        "(offline?). The libraries built from source need it once per build tree; configure again "
        "when the mirror is reachable, or set MARVOLI_DEBIAN_MIRROR to one that is, or, for curl, "
        "configure with -DMARVOLI_MINIMAL_CURL=OFF to link the installed libcurl instead.\n"
        "apt-get said:\n${output}")
    endif()
    set_property(GLOBAL PROPERTY marvoli_debian_sources_updated TRUE)
  endif()
  set(${out} ${options} PARENT_SCOPE)
endfunction()

# Fetches and unpacks (with Debian's patches applied) the source package into a
# fresh folder; sets `out` to the unpacked tree.
function(marvoli_fetch_debian_source package out)
  marvoli_debian_source_options(options)
  set(work ${MARVOLI_THIRD_PARTY_DIR}/source/${package})
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  message(STATUS "third party: fetching Debian's ${package} source package")
  execute_process(COMMAND apt-get ${options} -q source ${package} WORKING_DIRECTORY ${work}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(GLOB trees LIST_DIRECTORIES true ${work}/${package}-*)
  list(FILTER trees EXCLUDE REGEX "\\.(dsc|tar\\..*|asc)$")
  if(NOT status EQUAL 0 OR NOT trees)
    message(FATAL_ERROR
      "third party: could not fetch or unpack Debian's ${package} source package (offline? dpkg-dev "
      "missing? scripts/setup.sh installs it).\napt-get said:\n${output}")
  endif()
  list(GET trees 0 tree)
  set(${out} ${tree} PARENT_SCOPE)
endfunction()

function(marvoli_third_party name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE_PACKAGE" "LIBRARIES;CMAKE_ARGS;LINK;DEFINITIONS")
  set(prefix ${MARVOLI_THIRD_PARTY_DIR}/${name})
  set(build ${MARVOLI_THIRD_PARTY_DIR}/build/${name})
  # What the built result depends on: a change to any of it builds again.
  set(recipe "${arg_SOURCE_PACKAGE}|${CMAKE_C_COMPILER}|${arg_CMAKE_ARGS}")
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
    set(launcher "")
    if(CMAKE_C_COMPILER_LAUNCHER)
      set(launcher -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER})
    endif()
    marvoli_third_party_run("third party: configuring ${unpacked}"
      ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${CMAKE_GENERATOR}
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} ${launcher}
      -DCMAKE_INSTALL_PREFIX=${prefix} -DCMAKE_INSTALL_LIBDIR=lib
      -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON ${arg_CMAKE_ARGS})
    cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
    marvoli_third_party_run("third party: building ${unpacked}"
      ${CMAKE_COMMAND} --build ${build} --target install --parallel ${cores})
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
