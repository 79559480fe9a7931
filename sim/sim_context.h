#pragma once
// What every endpoint of one simulator shares.
#include <string>

#include "sim/access_store.h"
#include "sim/answers.h"
#include "sim/faults.h"
#include "sim/sim_options.h"
#include "sim/stop_signal.h"
#include "sim/update_signing.h"

struct SimContext {
    explicit SimContext(const SimOptions& opts) : options(opts), store(opts.limits) {}

    const SimOptions& options;
    AccessStore store;
    FaultTable faults;
    StopSignal stop;
    AnswerStyle style;                 // for the service and app-init answers (UTF-8)
    std::string update_bytes;          // the update file, when one is served
    std::string update_sha256;         // its SHA-256, lower-case hex
    UpdateSignature update_signature;  // its signature and the key to check it with
    std::string claim_png;             // the manual-claim QR image
    std::string http_base;             // "http://host:port" of the app-init port
};

void register_app_endpoints(httplib::Server& server, SimContext& context);
void register_claim_endpoint(httplib::Server& server, SimContext& context);
// service: "star" or "piggy" (the Piggy service adds the code-status query).
void register_session_service(httplib::Server& server, SimContext& context, const std::string& service);
void register_panda_service(httplib::Server& server, SimContext& context);
