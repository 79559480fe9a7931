# CURL::libcurl for the net layer and the test programs: by default a static
# libcurl built from Debian's curl source with only what the net layer uses.
# The installed libcurl needs GnuTLS, Kerberos, LDAP, libssh2, nghttp2, libidn2,
# libpsl and more loaded before main, some 11 ms and 4 MB of every start.
#
# Kept: HTTP and HTTPS over OpenSSL checked against the system's CA store;
# HTTP, HTTPS, SOCKS4 and SOCKS5 proxies; cookies (with their date parsing);
# Basic, Digest and NTLM authentication; the threaded resolver, so timeouts
# work without signals.
# Left out: every other protocol, IDN host names (libidn2), public-suffix
# checks on cookies (libpsl), Negotiate/Kerberos (GSSAPI), HTTP/2 and HTTP/3,
# compressed answers (zlib, brotli, zstd), alt-svc, HSTS, DNS over HTTPS,
# MIME posts, .netrc and Unix sockets.

option(MARVOLI_MINIMAL_CURL
       "Build a minimal static libcurl from Debian's curl source package (OFF: link the installed libcurl)" ON)

if(NOT MARVOLI_MINIMAL_CURL)
  message(WARNING "Linking the installed libcurl: every program loads its whole set of libraries at start-up.")
  find_package(CURL REQUIRED)
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/third_party.cmake)
marvoli_third_party(curl
  SOURCE_PACKAGE curl
  LIBRARIES libcurl.a
  LINK OpenSSL::SSL OpenSSL::Crypto Threads::Threads
  DEFINITIONS CURL_STATICLIB
  CMAKE_ARGS
    -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DPICKY_COMPILER=OFF
    -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=ON -DCURL_CA_BUNDLE=auto -DCURL_CA_PATH=auto
    -DENABLE_THREADED_RESOLVER=ON -DENABLE_UNIX_SOCKETS=OFF
    -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_USE_GSSAPI=OFF -DUSE_NGHTTP2=OFF
    -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF
    -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_DOH=ON -DCURL_DISABLE_MIME=ON
    -DCURL_DISABLE_NETRC=ON)
add_library(CURL::libcurl ALIAS third_party::curl)
