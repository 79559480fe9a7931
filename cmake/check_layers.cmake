# Fails when an #include crosses the layers the wrong way, or when platform
# code stands outside platform/. Run as a build step
# (cmake -DSOURCE_DIR=<tree root> -P check_layers.cmake) that every library of
# platform/, common/, client/ and updater/ waits for.
#
# The layers run one way: client/ and updater/ use common/, common/ uses
# platform/. client/ and updater/ are two programs side by side: neither
# includes the other's headers. Above platform/ no file includes a header of
# the libraries the platform layer wraps (curl, FLTK, iconv, libpng, OpenSSL,
# libsodium, Unicorn) or of the system (the Windows API, POSIX), tests which
# system it is built for (_WIN32, __linux__, ...), or is named for a platform:
# the platform headers are the whole interface a second implementation of it
# would provide. The skin engine's own sources (client/skin/engine/), which run
# on the module machine, are outside these rules; so are the programs' Windows
# resources (.rc), which this check does not read.
# Inside platform/, a source that includes a system's or a wrapped library's
# header is a backend and says which one in its name: <service>_<backend>.cpp.
# Every offending line is reported, then the step fails.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers.cmake: pass -DSOURCE_DIR=<tree root>")
endif()

# Headers of project folders each layer must not include.
set(folders_above_platform "common|client|updater|sim|tests|bench|fuzz")
set(folders_above_common "client|updater|sim|tests|bench|fuzz")
set(folders_above_client "sim|tests|bench|fuzz")
# Headers of the libraries the platform layer wraps, of the Windows API and of
# POSIX (matched in lower case: Windows header names are written either way).
set(system_headers "curl/|fl/|iconv\\.h|openssl/|sodium|")
string(APPEND system_headers "windows\\.h|winsock2?\\.h|ws2tcpip\\.h|wininet\\.h|winhttp\\.h|urlmon\\.h|"
       "objbase\\.h|ole2\\.h|oleauto\\.h|unknwn\\.h|commctrl\\.h|shellapi\\.h|shlobj\\.h|bcrypt\\.h|"
       "winuser\\.h|wingdi\\.h|winbase\\.h|tlhelp32\\.h|psapi\\.h|shlwapi\\.h|wincrypt\\.h|winreg\\.h|"
       "uxtheme\\.h|io\\.h|direct\\.h|process\\.h|")
string(APPEND system_headers "unistd\\.h|signal\\.h|csignal>|sys/|fcntl\\.h|dirent\\.h|spawn\\.h|poll\\.h|"
       "pthread\\.h|dlfcn\\.h|malloc\\.h|termios\\.h|netdb\\.h|netinet/|arpa/|sched\\.h|semaphore\\.h|"
       "pwd\\.h|grp\\.h|fnmatch\\.h|glob\\.h|libgen\\.h|syslog\\.h")
# Above platform/, also the portable libraries it wraps.
set(platform_library_headers "png\\.h|pngconf\\.h|unicorn/|${system_headers}")
# Tests of the system a file is built for.
string(CONCAT system_tests "_win32|_win64|__mingw32__|__mingw64__|__cygwin__|__linux__|__linux|__gnu_linux__|__glibc__|"
                 "__unix__|__unix|__apple__|__macos__|__freebsd__|_posix_version")
# The words a platform or a backend is named by.
set(platform_words "fltk|curl|posix|iconv|openssl|sodium|win32|win64|windows|linux|unix|cocoa|x11")
# A backend's own word in its file name (Unicorn's: the emulated x86's).
set(backend_words "${platform_words}|wininet|winhttp|unicorn")

string(CONCAT platform_fix "put that code below a contract in platform/ (<service>.h, one <service>_<backend>.cpp a backend, "
                 "chosen by name in the folder's CMakeLists.txt) and call the contract from here")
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
    string(CONCAT reason "common/ includes only common/, platform/ and standard headers, never a system's or a platform "
               "library's header: ${platform_fix}")
  else()
    set(forbidden "[\"<]((${folders_above_client})/|${platform_library_headers})")
    string(CONCAT reason "${layer}/ includes no system's or platform library's header and no test, tool or simulator code: "
               "${platform_fix}")
    if(layer STREQUAL "client")
      set(sibling "updater")
    else()
      set(sibling "client")
    endif()
    set(sibling_reason "${layer}/ never includes ${sibling}/: move what both programs need down into common/")
  endif()
  foreach(file IN LISTS files)
    string(TOLOWER "${file}" lower_file)
    if(lower_file MATCHES "^client/skin/engine/")
      continue()
    endif()
    cmake_path(GET lower_file STEM stem)
    if(NOT layer STREQUAL "platform" AND stem MATCHES "(^|_)(${platform_words})(_|$)")
      string(APPEND offences "  ${file}\n      (a file named for a platform above platform/: ${platform_fix})\n")
    endif()
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*(include|if|elif)")
    set(backend_header "")
    foreach(written IN LISTS lines)
      string(STRIP "${written}" written)
      string(TOLOWER "${written}" line)
      if(line MATCHES "^#[ \t]*(if|elif)")
        if(NOT layer STREQUAL "platform" AND line MATCHES "(^|[^a-z0-9_])(${system_tests})([^a-z0-9_]|$)")
          string(APPEND offences "  ${file}: ${written}\n      (a test of the system above platform/: ${platform_fix})\n")
        endif()
      elseif(line MATCHES "^#[ \t]*include[ \t]*${forbidden}")
        string(APPEND offences "  ${file}: ${written}\n      (${reason})\n")
      elseif(sibling AND line MATCHES "^#[ \t]*include[ \t]*[\"<]${sibling}/")
        string(APPEND offences "  ${file}: ${written}\n      (${sibling_reason})\n")
      elseif(layer STREQUAL "platform" AND line MATCHES "^#[ \t]*include[ \t]*[\"<](${system_headers}|unicorn/)")
        set(backend_header "${written}")
      endif()
    endforeach()
    if(backend_header AND NOT stem MATCHES "(^|_)(${backend_words})(_|$)")
      string(APPEND offences "  ${file}: ${backend_header}\n      (a backend of a platform service: name it "
             "<service>_<backend> after what it uses, and list it in its folder's CMakeLists.txt)\n")
    endif()
  endforeach()
endforeach()

if(offences)
  message(FATAL_ERROR "Includes, tests or names that cross the layers the wrong way:\n${offences}"
          "Move what is needed down a layer, or reach it through the platform layer's own headers.")
endif()
