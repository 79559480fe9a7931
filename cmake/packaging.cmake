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

set(MARVOLI_VERSION 2.02)
set(marvoli_package_conf ${PROJECT_SOURCE_DIR}/packaging/marvoli.conf)

install(TARGETS marvoli update RUNTIME DESTINATION .)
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
set(CPACK_STRIP_FILES ON)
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
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:marvoli> $<TARGET_FILE:update> ${marvoli_package_conf}
            ${marvoli_installer_stage}
    COMMAND ${MARVOLI_MAKENSIS} -V2 -DSOURCE_DIR=${marvoli_installer_stage} -DOUTPUT=${MARVOLI_INSTALLER}
            -DTARGET=${marvoli_nsis_target} -DVERSION=${MARVOLI_VERSION} ${PROJECT_SOURCE_DIR}/packaging/marvoli.nsi
    DEPENDS marvoli update ${marvoli_package_conf} ${PROJECT_SOURCE_DIR}/packaging/marvoli.nsi
    COMMENT "Making the installer ${MARVOLI_INSTALLER}"
    VERBATIM)
  add_custom_target(marvoli_installer ALL DEPENDS ${MARVOLI_INSTALLER})

  # Installs and uninstalls silently in a Wine prefix of its own; only where
  # the build's programs run.
  if(MARVOLI_TESTS AND CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME installer_round_trip COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/installer_round_trip.sh
                                               ${MARVOLI_INSTALLER})
    set_tests_properties(installer_round_trip PROPERTIES TIMEOUT 300)
  endif()
endif()
