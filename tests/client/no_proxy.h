#pragma once
// Requests without a proxy of the caller's take the environment's: the tests
// that talk to loopback servers keep it empty.

#include <cstdlib>

inline void clear_proxy_environment()
{
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
}
