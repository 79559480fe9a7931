# Packages of the two programs and their settings file, all unpacking or
# installing into one folder that the user owns, so that the updater can
# replace the client beside itself without elevation.
# - Windows builds: an NSIS installer made on the build machine with makensis
#   (target marvoli_installer, part of the default build when makensis is
#   there) and, through CPack, a .zip of the same files.
# - Linux: a .tar.gz through CPack (`cmake --build <dir> --target package`).
# Included by the top-level CMakeLists.txt once the programs are defined.

if(NOT TARGET marvoli OR NOT TARGET update)
  return()
endif()

# MARVOLI_VERSION and the product's names: cmake/version.cmake.
set(marvoli_package_conf ${PROJECT_SOURCE_DIR}/packaging/marvoli.conf)

# The packages ship release copies of the two programs, stripped of their
# symbols and debug information (a tenth of the size: every update downloads
# the client). What was taken out stays with the build, one file per program
# beside its release copy (<program>.debug), which the copy names in its
# .gnu_debuglink section so that a debugger finds it there. The build
# folder's own programs, which the tests run, keep everything.
set(marvoli_release_dir ${CMAKE_BINARY_DIR}/packaging/release)
set(marvoli_release_programs "")
foreach(program marvoli update)
  set(released ${marvoli_release_dir}/${program}${CMAKE_EXECUTABLE_SUFFIX})
  add_custom_command(
    OUTPUT ${released} ${released}.debug
    COMMAND ${CMAKE_COMMAND} -E make_directory ${marvoli_release_dir}
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${program}> ${released}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${released}.debug $<TARGET_FILE:${program}> ${released}
    DEPENDS ${program}
    COMMENT "Stripping the release copy of ${program}, its symbols into ${released}.debug"
    VERBATIM)
  list(APPEND marvoli_release_programs ${released})
endforeach()
add_custom_target(marvoli_release_programs ALL DEPENDS ${marvoli_release_programs})

install(PROGRAMS ${marvoli_release_programs} DESTINATION .)
install(FILES ${marvoli_package_conf} DESTINATION .)

if(WIN32)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "64")
    set(marvoli_package_system win64)
    set(marvoli_nsis_target amd64-unicode)
  else()
    set(marvoli_package_system win32)
    set(marvoli_nsis_target x86-unicode)
  endif()
  set(CPACK_GENERATOR ZIP)
else()
  set(marvoli_package_system linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_GENERATOR TGZ)
endif()

set(CPACK_PACKAGE_NAME marvoli)
set(CPACK_PACKAGE_VERSION ${MARVOLI_VERSION})
set(CPACK_PACKAGE_FILE_NAME marvoli-${MARVOLI_VERSION}-${marvoli_package_system})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# The archive unpacks into a folder of its own, never into the current one.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)

if(NOT WIN32 AND MARVOLI_TESTS)
  # Makes the .tar.gz from the built tree and unpacks it as a user would.
  add_test(NAME tarball_round_trip COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/tarball_round_trip.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(tarball_round_trip PROPERTIES TIMEOUT 300)
endif()

if(WIN32)
  find_program(MARVOLI_MAKENSIS makensis)
  if(NOT MARVOLI_MAKENSIS)
    message(STATUS "makensis not found: no installer (apt-get install nsis)")
    return()
  endif()
  set(marvoli_installer_stage ${CMAKE_BINARY_DIR}/packaging/stage)
  set(MARVOLI_INSTALLER ${CMAKE_BINARY_DIR}/packages/marvoli-${MARVOLI_VERSION}-${marvoli_package_system}-setup.exe)
  add_custom_command(
    OUTPUT ${MARVOLI_INSTALLER}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${marvoli_installer_stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${marvoli_installer_stage} ${CMAKE_BINARY_DIR}/packages
    COMMAND ${CMAKE_COMMAND} -E copy ${marvoli_release_programs} ${marvoli_package_conf} ${marvoli_installer_stage}
    COMMAND ${MARVOLI_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DSOURCE_DIR=${marvoli_installer_stage}
            -DOUTPUT=${MARVOLI_INSTALLER} -DTARGET=${marvoli_nsis_target} -DICON=${MARVOLI_GENERATED_DIR}/marvoli.ico
            -DVERSION=${MARVOLI_VERSION} -DVERSION_NUMBERS=${MARVOLI_VERSION_DOTTED}
            -DVERSION_MAJOR=${MARVOLI_VERSION_MAJOR} -DVERSION_MINOR=${MARVOLI_VERSION_MINOR}
            -DPRODUCT=${MARVOLI_PRODUCT_NAME} -DPUBLISHER=${MARVOLI_PUBLISHER} -DCOPYRIGHT=${MARVOLI_COPYRIGHT}
            ${PROJECT_SOURCE_DIR}/packaging/marvoli.nsi
    DEPENDS ${marvoli_release_programs} ${marvoli_package_conf} ${PROJECT_SOURCE_DIR}/packaging/marvoli.nsi
            ${MARVOLI_GENERATED_DIR}/marvoli.ico
    COMMENT "Making the installer ${MARVOLI_INSTALLER}"
    VERBATIM)
  add_custom_target(marvoli_installer ALL DEPENDS ${MARVOLI_INSTALLER})
  add_dependencies(marvoli_installer marvoli_icon marvoli_release_programs)

  # The headers and resources of the release programs and of the installer,
  # read with binutils: no Windows needed, so on both targets.
  if(MARVOLI_TESTS)
    add_test(NAME windows_programs_made_properly
             COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/check_windows_programs.sh ${MARVOLI_MINGW_TRIPLE}
                     ${MARVOLI_VERSION} ${MARVOLI_VERSION_DOTTED} ${marvoli_release_dir} ${MARVOLI_INSTALLER})
  endif()

  # Installs, installs again over the running programs and uninstalls while the
  # client runs, silently in a Wine prefix of its own; only where the build's
  # programs run.
  if(MARVOLI_TESTS AND CMAKE_CROSSCOMPILING_EMULATOR AND marvoli_package_system STREQUAL "win64")
    add_test(NAME installer_round_trip COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/installer_round_trip.sh
                                               ${MARVOLI_INSTALLER})
    set_tests_properties(installer_round_trip PROPERTIES TIMEOUT 300)
  endif()
endif()
