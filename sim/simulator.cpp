#include "sim/simulator.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/sha.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sim/growing_thread_pool.h"
#include "sim/qr_png.h"
#include "sim/utf8_text.h"

namespace {

constexpr size_t max_request_body = 64 * 1024;
// A connection that sends nothing after its last answer (or after connecting) is
// closed after idle_connection_timeout; a request must arrive whole within
// request_read_timeout of its first byte (on the HTTPS port, the handshake as
// well). Slow answers are the handlers' own waits and are not cut by these.
constexpr time_t idle_connection_timeout_seconds = 2;
constexpr time_t request_read_timeout_seconds = 5;
constexpr time_t answer_write_timeout_seconds = 10;
constexpr size_t requests_per_connection = 100;
// Open connections per port; more wait in the listening backlog.
constexpr size_t most_open_connections = 1024;
constexpr size_t request_head_bound = 16 * 1024;

// Writes the high four bits of each byte first, in lower case: the byte 0xAF becomes "af", and a
// 32-byte digest becomes 64 characters.
std::string hex_text(const unsigned char* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

// Address reuse lets a restarted simulator bind at once, but no port sharing:
// a second simulator on the same address must fail rather than split traffic.
void listening_socket_options(socket_t sock)
{
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace

// options_ is declared before context_ in the class, so it is already filled when context_ is
// built from it. Keep that order.
Simulator::Simulator(SimOptions options) : options_(std::move(options)), context_(options_) {}

// Destroying a std::thread that is still joinable ends the process, so the threads are joined
// here. After an earlier stop() both lists are empty and nothing is left to do.
Simulator::~Simulator() { stop(); }

bool Simulator::prepare_state_dir(std::string& error)
{
    const std::string& dir = options_.state_dir;
    // A directory left by an earlier run is fine; the check below judges new and old ones alike.
    // mkdir makes only the last part of the path, so a missing parent is an error.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create the state directory " + dir + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link does not pass as a directory. 022 is the
    // write bits of group and others: 0755 passes, 0775 does not.
    if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 022)) {
        error = "the state directory " + dir + " must be a directory of this user, writable by nobody else";
        return false;
    }
    return true;
}

bool Simulator::load_update_file(std::string& error)
{
    if (options_.update_file.empty()) return true;
    std::ifstream file(options_.update_file, std::ios::binary);
    std::ostringstream bytes;
    if (!file || !(bytes << file.rdbuf())) {
        error = "cannot read the update file " + options_.update_file;
        return false;
    }
    context_.update_bytes = bytes.str();
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(context_.update_bytes.data()), context_.update_bytes.size(), digest);
    context_.update_sha256 = hex_text(digest, sizeof digest);
    const UpdateStatement statement{options_.update_name, options_.version, context_.update_bytes.size(),
                                    context_.update_sha256};
    return sign_update_statement(statement, context_.update_signature, error);
}

void Simulator::configure(Listener& listener)
{
    httplib::Server& server = *listener.server;
    socket_t* listening = &listener.listening_socket;
    server.set_socket_options([listening](socket_t sock) {
        listening_socket_options(sock);
        *listening = sock;
    });
    server.set_payload_max_length(max_request_body);
    // The answers' Keep-Alive header; the front keeps to it.
    server.set_keep_alive_max_count(requests_per_connection);
    server.set_keep_alive_timeout(idle_connection_timeout_seconds);
    const std::string name = listener.name;
    // Logged as the answer is about to go out, with its final status: a client
    // that has its answer finds its request in the log, and requests made one
    // after another are logged in that order.
    server.set_post_routing_handler(
        [this, name](const httplib::Request& req, httplib::Response& res) { log_.record(name, req, res); });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        const std::string message = res.status == 404   ? utf8(u8"接口不存在")
                                    : res.status == 413 ? utf8(u8"请求内容过大")
                                                        : utf8(u8"请求格式错误");
        send_json(res, {{"code", 0}, {"msg", message}});
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        send_json(res, {{"code", 0}, {"msg", utf8(u8"服务器内部错误")}});
    });
}

std::string Simulator::url_host() const
{
    return options_.bind.find(':') != std::string::npos ? "[" + options_.bind + "]" : options_.bind;
}

bool Simulator::start(std::string& error)
{
    if (!prepare_state_dir(error) || !load_update_file(error)) return false;
    for (const auto& [kind, code] : options_.codes) context_.store.add(kind, code);
    for (const auto& [target, fault] : options_.faults) context_.faults.set(target, fault);
    context_.style.huge_bytes = options_.huge_bytes;
    context_.style.refuse_message = options_.refuse_message;
    context_.claim_png = qr_png("marvoli-sim:claim?host=" + options_.bind);

    if (!options_.tls_cert.empty()) {
        tls_ = {options_.tls_ca, options_.tls_cert, options_.tls_key};
    } else if (!create_tls_files(options_.state_dir, options_.bind, tls_, error)) {
        return false;
    }
    std::string log_path = options_.request_log.empty() ? options_.state_dir + "/requests.log" : options_.request_log;
    const LogBounds log_bounds{options_.request_log_requests, options_.request_log_mib << 20};
    if (log_path != "none" && !log_.open(log_path, log_bounds)) {
        error = "cannot open the request log " + log_path + ": " + std::strerror(errno);
        return false;
    }

    tls_context_ = load_tls_context(tls_);
    if (!tls_context_) {
        error = "cannot load the TLS certificate " + tls_.cert_file + " and key " + tls_.key_file;
        return false;
    }
    for (auto [name, port] : {std::pair{"app", &options_.http_port}, std::pair{"https", &options_.https_port},
                              std::pair{"star", &options_.star_port}, std::pair{"piggy", &options_.piggy_port},
                              std::pair{"panda", &options_.panda_port}}) {
        Listener& listener = listeners_.emplace_back();
        listener.name = name;
        listener.port = port;
        listener.server = std::make_unique<RoutedServer>();
    }
    register_app_endpoints(*listeners_[0].server, context_);
    register_claim_endpoint(*listeners_[1].server, context_);
    register_session_service(*listeners_[2].server, context_, "star");
    register_session_service(*listeners_[3].server, context_, "piggy");
    register_panda_service(*listeners_[4].server, context_);

    for (Listener& listener : listeners_) {
        configure(listener);
        int& port = *listener.port;
        const int requested = port;
        if (requested == 0) {
            port = listener.server->bind_to_any_port(options_.bind);
        } else if (!listener.server->bind_to_port(options_.bind, requested)) {
            port = -1;
        }
        if (port <= 0) {
            error = "cannot listen on " + url_host() + ":" + std::to_string(requested) + " (" + listener.name +
                    "): the port is taken or the address is not local";
            for (const Listener& bound : listeners_)
                if (bound.listening_socket != INVALID_SOCKET) ::close(bound.listening_socket);
            listeners_.clear();
            return false;
        }
        // The HTTP layer listens with a backlog of 5: the connections of a burst
        // beyond that would wait for the client's SYN retries (1 s, 3 s, ...).
        ::listen(listener.listening_socket, SOMAXCONN);
    }
    context_.http_base = "http://" + url_host() + ":" + std::to_string(options_.http_port);
    const FrontLimits limits{std::chrono::seconds(idle_connection_timeout_seconds),
                             std::chrono::seconds(request_read_timeout_seconds),
                             std::chrono::seconds(answer_write_timeout_seconds),
                             most_open_connections,
                             requests_per_connection,
                             {request_head_bound, max_request_body}};
    for (Listener& listener : listeners_) {
        SSL_CTX* tls = listener.name == "https" ? tls_context_.get() : nullptr;
        listener.pool = std::make_unique<GrowingThreadPool>(options_.threads, options_.max_connections);
        listener.front =
            std::make_unique<ConnectionFront>(listener.listening_socket, *listener.server, *listener.pool, limits, tls);
        threads_.emplace_back([front = listener.front.get()] { front->run(); });
    }
    return true;
}

void Simulator::stop()
{
    context_.stop.stop();
    for (Listener& listener : listeners_) listener.front->stop();
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
    threads_.clear();
    // The answers under way go out before the fronts close their connections.
    for (Listener& listener : listeners_) listener.pool->shutdown();
    listeners_.clear();
}

std::string Simulator::ready_line() const
{
    const std::string host = url_host();
    auto http = [&](int port) { return "http://" + host + ":" + std::to_string(port); };
    std::string line = "marvoli-sim ready app=" + http(options_.http_port) + " https=https://" + host + ":" +
                       std::to_string(options_.https_port) + " star=" + http(options_.star_port) +
                       " piggy=" + http(options_.piggy_port) + " panda=" + http(options_.panda_port);
    // A certificate given without a CA file leaves this field out.
    if (!tls_.ca_file.empty()) line += " ca=" + tls_.ca_file;
    if (!options_.write_conf.empty()) line += " conf=" + options_.write_conf;
    return line;
}

bool write_client_conf(const Simulator& simulator, std::string& error)
{
    const SimOptions& options = simulator.options();
    const std::string host = options.bind.find(':') != std::string::npos ? "[" + options.bind + "]" : options.bind;
    const std::string http = "http://" + host + ":" + std::to_string(options.http_port);
    // Wine's TLS does not match a certificate by an IP address, only by a DNS
    // name: on the usual loopback address the claim image goes by the name
    // the certificate also carries.
    const bool named_loopback = options.bind == "127.0.0.1" || options.bind == "::1";
    const std::string claim_host = named_loopback ? "localhost" : host;
    std::ostringstream text;
    text << "# Written by marvoli-sim for a client running against it.\n"
         << "app_init_url = " << http << "/api/app/appinit/\n"
         << "app_key = " << options.app_key << "\n"
         << "star_host = " << host << "\n"
         << "piggy_host = " << host << "\n"
         << "panda_host = " << host << "\n"
         << "distributor_url = " << http << "/index/index/chaxun.html\n"
         << "manual_claim_image_url = https://" << claim_host << ":" << options.https_port << "/urlwx/tovbex.php\n"
         << "ca_file = " << simulator.tls_files().ca_file << "\n";
    if (!simulator.update_public_key().empty()) text << "update_public_key = " << simulator.update_public_key() << "\n";
    const std::string content = text.str();

    // The file holds the key: it is made 0600 before a byte is written and
    // moved into place whole.
    const std::string& path = options.write_conf;
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    bool ok =
        ::fchmod(fd, 0600) == 0 && ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
