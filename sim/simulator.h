#pragma once
// One simulator: every listening port, the shared state, start and stop.
#include <httplib.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/connection_front.h"
#include "sim/growing_thread_pool.h"
#include "sim/request_log.h"
#include "sim/sim_context.h"
#include "sim/sim_options.h"
#include "sim/tls_identity.h"

class Simulator {
public:
    explicit Simulator(SimOptions options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Prepares state, certificates and log, binds every port and starts serving.
    // Returns false with a reason in error (a port taken, a file not readable).
    bool start(std::string& error);
    void stop();

    // "marvoli-sim ready app=http://... https=https://... star=... ca=..." (never the key).
    std::string ready_line() const;
    const SimOptions& options() const { return options_; }
    const TlsFiles& tls_files() const { return tls_; }
    // The key that checks the update file's signature; empty without an update file.
    const std::string& update_public_key() const { return context_.update_signature.public_key; }

private:
    // Each port: the HTTP layer's routing, fed by a connection front over a
    // pool of its own.
    struct Listener {
        std::string name;
        int* port = nullptr;
        std::unique_ptr<RoutedServer> server;
        socket_t listening_socket = INVALID_SOCKET;
        std::unique_ptr<GrowingThreadPool> pool;  // declared before the front: destroyed after it
        std::unique_ptr<ConnectionFront> front;
    };
    bool prepare_state_dir(std::string& error);
    bool load_update_file(std::string& error);
    void configure(Listener& listener);
    std::string url_host() const;

    SimOptions options_;
    SimContext context_;
    TlsFiles tls_;
    RequestLog log_;
    TlsContext tls_context_{nullptr, &SSL_CTX_free};  // declared before the listeners: outlives them
    std::vector<Listener> listeners_;
    std::vector<std::thread> threads_;
};

// Writes the client's settings file (mode 0600, replaced atomically).
bool write_client_conf(const Simulator& simulator, std::string& error);
