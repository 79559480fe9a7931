#pragma once
// A user name and password for a server's or a proxy's challenge.

#include <string>

struct Credentials {
    std::string user;
    std::string password;
};
