# The product's version and names, from project(VERSION) in the top-level
# CMakeLists.txt, as a generated header for the C++ sources and the Windows
# resource scripts: #include "marvoli_version.h".
#
# The text (MARVOLI_VERSION_TEXT) is the version exactly as written there
# ("2.02"). Windows wants four numbers besides (FILEVERSION, the manifest, the
# installer's VIProductVersion): each dotted part as a decimal number, so
# "2.02" is 2.2.0.0.

set(MARVOLI_VERSION ${PROJECT_VERSION})
set(MARVOLI_PRODUCT_NAME "Marvoli")
set(MARVOLI_PUBLISHER "Pellik")
set(MARVOLI_COPYRIGHT "Copyright (C) Pellik")

set(marvoli_version_numbers "")
foreach(part MAJOR MINOR PATCH TWEAK)
  set(number "${PROJECT_VERSION_${part}}")
  string(REGEX REPLACE "^0+([0-9])" "\\1" number "${number}")  # "02" is 2, not octal
  if(number STREQUAL "")
    set(number 0)
  endif()
  list(APPEND marvoli_version_numbers ${number})
endforeach()
list(GET marvoli_version_numbers 0 MARVOLI_VERSION_MAJOR)
list(GET marvoli_version_numbers 1 MARVOLI_VERSION_MINOR)
list(JOIN marvoli_version_numbers "." MARVOLI_VERSION_DOTTED)
list(JOIN marvoli_version_numbers "," MARVOLI_VERSION_COMMAS)

set(MARVOLI_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${MARVOLI_GENERATED_DIR}/marvoli_version.h CONTENT [[
// Made by cmake/version.cmake from project(VERSION) in CMakeLists.txt: edit there.
#pragma once

#define MARVOLI_VERSION_TEXT "@MARVOLI_VERSION@"
#define MARVOLI_VERSION_NUMBERS @MARVOLI_VERSION_COMMAS@
#define MARVOLI_VERSION_DOTTED "@MARVOLI_VERSION_DOTTED@"
#define MARVOLI_PRODUCT_NAME "@MARVOLI_PRODUCT_NAME@"
#define MARVOLI_PUBLISHER "@MARVOLI_PUBLISHER@"
#define MARVOLI_COPYRIGHT "@MARVOLI_COPYRIGHT@"
]] @ONLY)
include_directories(${MARVOLI_GENERATED_DIR})
