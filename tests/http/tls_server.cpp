// CPPHTTPLIB_OPENSSL_SUPPORT comes from the library's pkg-config flags.
#include "tests/http/tls_server.h"

#include <httplib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

// Shared between the test thread and the request handlers; the mutex guards the two header
// strings.
struct TlsServer::Impl {
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    mutable std::mutex mutex;
    std::string last_user_agent;
    std::string last_proxy_authorization;
};

// The reason is set first and cleared only once a port is bound, so each early return leaves
// ready() false with a reason to show.
TlsServer::TlsServer()
    : impl_(std::make_unique<Impl>()), not_ready_reason_("the openssl command could not make a test certificate")
{
    // A writable array, because mkdtemp puts the real name in place of the X letters.
    char folder[] = "/tmp/marvoli-tls-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        return;
    }
    folder_ = folder;
    certificate_path_ = folder_ + "/cert.pem";
    const std::string key_path = folder_ + "/key.pem";
    // The key is left unencrypted so that the server can load it without a password. The
    // alternative name lists the IP address because base_url() uses it and clients check the host
    // against it.
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout " +
        key_path + " -out " + certificate_path_ + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return;
    }
    impl_->server = std::make_unique<httplib::SSLServer>(certificate_path_.c_str(), key_path.c_str());
    if (!impl_->server->is_valid()) {
        return;
    }
    // The handlers and the thread hold this plain pointer; the destructor joins the thread before
    // impl_ is freed.
    Impl* impl = impl_.get();
    impl_->server->Get("/secure", [impl](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(impl->mutex);
        impl->last_user_agent = request.get_header_value("User-Agent");
        impl->last_proxy_authorization = request.get_header_value("Proxy-Authorization");
        response.set_content("secure", "text/plain");
    });
    impl_->server->Get("/to", [](const httplib::Request& request, httplib::Response& response) {
        response.set_redirect(request.get_param_value("url"), 302);
    });
    port_ = impl_->server->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        port_ = 0;
        return;
    }
    not_ready_reason_.clear();
    impl_->thread = std::thread([impl] { impl->server->listen_after_bind(); });
    // Waits in steps of 10 ms, at most 500 of them or about 5 s, for the listening loop to run.
    for (int waited = 0; waited < 500 && !impl_->server->is_running(); ++waited) {
        ::usleep(10000);
    }
}

// The order matters: stop() makes the listening loop return, the join waits for that, and only
// then does the folder go.
TlsServer::~TlsServer()
{
    if (impl_->server) {
        impl_->server->stop();
    }
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
    if (!folder_.empty()) {
        // With an error code remove_all reports a failed removal instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

std::string TlsServer::last_user_agent() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->last_user_agent;
}

std::string TlsServer::last_proxy_authorization() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->last_proxy_authorization;
}
