#pragma once
// A loopback address for this test process alone. The services listen on
// fixed ports, so tests that run side by side each need an address of their
// own: 127.128.0.0/10 numbered by the process id (other tests keep to 127.0.0.x
// and 127.77.0.1).

#include <unistd.h>

#include <string>

inline std::string private_loopback_address()
{
    const unsigned pid = static_cast<unsigned>(::getpid());
    return "127." + std::to_string(128 + ((pid >> 16) & 63)) + "." + std::to_string((pid >> 8) & 255) + "." +
           std::to_string(pid & 255);
}
