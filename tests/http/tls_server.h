#pragma once
// An HTTPS server on 127.0.0.1 for the tests, with a certificate generated at
// test time by the openssl command into a temporary folder (removed again).
// GET /secure answers "secure"; GET /to?url=U redirects (302) to U.

#include <memory>
#include <string>

class TlsServer {
public:
    TlsServer();
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    bool ready() const { return port_ != 0; }
    // Why the server is not there, for the test that skips.
    const std::string& not_ready_reason() const { return not_ready_reason_; }
    int port() const { return port_; }
    std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }
    // The self-signed certificate (PEM) to trust.
    const std::string& certificate_path() const { return certificate_path_; }
    std::string last_user_agent() const;
    // The Proxy-Authorization header of the last /secure request ("" when none came).
    std::string last_proxy_authorization() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string folder_;
    std::string certificate_path_;
    std::string not_ready_reason_;
    int port_ = 0;
};
