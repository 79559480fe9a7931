# Fails when an #include crosses the layers the wrong way. Run as a build step
# (cmake -DSOURCE_DIR=<tree root> -P check_layers.cmake) that every library of
# platform/, common/, client/ and updater/ waits for.
#
# The layers run one way: client/ and updater/ use common/, common/ uses
# platform/. client/ and updater/ are two programs side by side: neither
# includes the other's headers. Above platform/ no file includes a header of
# the libraries the platform layer wraps (curl, FLTK, iconv, libpng, Unicorn):
# the platform headers are the whole interface a second implementation of it
# would provide. The same holds for the Windows API: its headers appear under
# platform/ only, in the Windows files of each service.
# Every offending line is reported, then the step fails.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers.cmake: pass -DSOURCE_DIR=<tree root>")
endif()

# Headers of project folders each layer must not include.
set(folders_above_platform "common|client|updater|sim|tests|bench|fuzz")
set(folders_above_common "client|updater|sim|tests|bench|fuzz")
set(folders_above_client "sim|tests|bench|fuzz")
# Headers of the platform's own libraries and of the Windows API it wraps
# (matched in lower case: Windows header names are written either way).
set(platform_library_headers "curl/|fl/|iconv\\.h|png\\.h|pngconf\\.h|unicorn/|sodium|")
string(APPEND platform_library_headers "windows\\.h|winsock2?\\.h|ws2tcpip\\.h|wininet\\.h|winhttp\\.h|urlmon\\.h|"
       "objbase\\.h|ole2\\.h|oleauto\\.h|unknwn\\.h|commctrl\\.h|shellapi\\.h|shlobj\\.h|bcrypt\\.h|"
       "winuser\\.h|wingdi\\.h|winbase\\.h|tlhelp32\\.h|psapi\\.h|shlwapi\\.h")

set(offences "")
foreach(layer platform common client updater)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR}
       ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.hpp ${SOURCE_DIR}/${layer}/*.inc
       ${SOURCE_DIR}/${layer}/*.c ${SOURCE_DIR}/${layer}/*.cc ${SOURCE_DIR}/${layer}/*.cpp)
  set(sibling "")
  if(layer STREQUAL "platform")
    set(forbidden "[\"<](${folders_above_platform})/")
    set(reason "platform/ includes only platform/ and system headers")
  elseif(layer STREQUAL "common")
    set(forbidden "[\"<]((${folders_above_common})/|${platform_library_headers})")
    set(reason "common/ includes only common/, platform/ and system headers, never a platform library's header")
  else()
    set(forbidden "[\"<]((${folders_above_client})/|${platform_library_headers})")
    set(reason "${layer}/ includes no platform library's header and no test, tool or simulator code")
    if(layer STREQUAL "client")
      set(sibling "updater")
    else()
      set(sibling "client")
    endif()
    set(sibling_reason "${layer}/ never includes ${sibling}/: move what both programs need down into common/")
  endif()
  foreach(file IN LISTS files)
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      string(TOLOWER "${line}" line)
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*${forbidden}")
        string(STRIP "${line}" line)
        string(APPEND offences "  ${file}: ${line}\n      (${reason})\n")
      elseif(sibling AND line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]${sibling}/")
        string(STRIP "${line}" line)
        string(APPEND offences "  ${file}: ${line}\n      (${sibling_reason})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(offences)
  message(FATAL_ERROR "Includes that cross the layers the wrong way:\n${offences}"
          "Move what is needed down a layer, or reach it through the platform layer's own headers.")
endif()
