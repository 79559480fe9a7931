#pragma once
// Setting and removing environment variables in test programs of either
// platform: the C runtime of Windows has neither setenv nor unsetenv.

#include <cstdlib>

// Sets `name` to `value`; a null `value` removes the variable.
inline void set_test_variable(const char* name, const char* value)
{
#ifdef _WIN32
    ::_putenv_s(name, value ? value : "");  // an empty value removes it there
#else
    if (value) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
#endif
}

// Requests without a proxy of the caller's take the environment's: the tests
// that talk to loopback servers keep it empty.
inline void clear_proxy_environment()
{
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        set_test_variable(name, nullptr);
}
