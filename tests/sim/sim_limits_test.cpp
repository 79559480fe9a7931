// Bounds that hold under load and abuse: the request log's size, and connections
// that open and then send nothing, half a request, or a request a byte at a time.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <numeric>
#include <sstream>
#include <thread>

#include "sim_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

// A loopback connection that sends some bytes, or none, and then only waits.
class StalledConnection {
public:
    StalledConnection(int port, const std::string& bytes)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     (bytes.empty() ||
                      ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()));
    }
    ~StalledConnection() { ::close(fd_); }
    StalledConnection(const StalledConnection&) = delete;
    StalledConnection& operator=(const StalledConnection&) = delete;

    bool connected() const { return connected_; }
    bool send(const std::string& bytes)
    {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Whether the server has closed it, waiting up to `limit` for that.
    bool closed_by_server(std::chrono::milliseconds limit = std::chrono::milliseconds(0)) const
    {
        pollfd poller{fd_, POLLIN, 0};
        if (::poll(&poller, 1, static_cast<int>(limit.count())) <= 0) return false;
        char byte;
        return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

class SimLimits : public ::testing::Test {
protected:
    void start(std::vector<std::string> extra)
    {
        ASSERT_TRUE(sim.start(sim_args("127.0.0.1", dir.path() + "/state", std::move(extra)))) << sim.stderr_text();
    }
    void TearDown() override { EXPECT_EQ(sim.stop(), 0) << sim.stderr_text(); }

    ScratchFolder dir;
    SimProcess sim;
};

TEST_F(SimLimits, StalledConnectionsNeitherHoldBackOthersNorStayOpen)
{
    const std::string update_path = dir.path() + "/update.bin";
    const std::string update(7 * 1024, 'u');
    std::ofstream(update_path, std::ios::binary) << update;
    start({"--update-file", update_path, "--update-rate", "1024"});
    const int star = port_of(sim.url("star"));

    // More than the workers kept ready, each stopped inside its request line, and
    // one that never sends a byte.
    std::vector<std::unique_ptr<StalledConnection>> stalled;
    for (int i = 0; i < 40; ++i)
        stalled.push_back(std::make_unique<StalledConnection>(star, "GET /api/index4/login?cdKey="));
    StalledConnection silent(star, "");
    ASSERT_TRUE(silent.connected());
    // One byte more each: however long connecting took, no stalled read may time
    // out for the next few seconds.
    for (const auto& connection : stalled) ASSERT_TRUE(connection->connected() && connection->send("X"));

    // The simulator's own slow and dripped answers last longer than a stalled read may.
    const auto since = Clock::now();
    auto slow =
        std::async(std::launch::async, [&] { return http_get(star_login_url(sim.url("star"), "FAULT-slow7", "1")); });
    auto dripped = std::async(std::launch::async, [&] { return http_get(sim.url("app") + "/update/file"); });

    HttpResult normal = http_get(star_login_url(sim.url("star"), "FAULT-none", "1"));
    EXPECT_EQ(parse_json(normal.body)["code"], 1) << normal.body;
    int closed_before_answer = 0;
    for (const auto& connection : stalled) closed_before_answer += connection->closed_by_server();
    EXPECT_EQ(closed_before_answer, 0) << "the answer waited for stalled connections to time out";

    double slowest_close = 0;
    for (const auto& connection : stalled) {
        EXPECT_TRUE(connection->closed_by_server(std::chrono::seconds(30)));
        slowest_close = std::max(slowest_close, std::chrono::duration<double>(Clock::now() - since).count());
    }
    EXPECT_TRUE(silent.closed_by_server(std::chrono::seconds(30)));
    std::printf("the last stalled connection was closed after %.1f s\n", slowest_close);

    HttpResult slow_answer = slow.get();
    EXPECT_EQ(parse_json(slow_answer.body)["code"], 1) << slow_answer.body;
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - since).count(), 7.0);
    HttpResult drip = dripped.get();
    EXPECT_EQ(drip.curl_error, 0);
    EXPECT_EQ(drip.body, update);
}

// The bytes a TLS client sends first: its ClientHello.
std::string tls_client_hello()
{
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    std::unique_ptr<SSL, decltype(&SSL_free)> client(SSL_new(context.get()), &SSL_free);
    BIO* from_server = BIO_new(BIO_s_mem());
    BIO* to_server = BIO_new(BIO_s_mem());
    SSL_set_bio(client.get(), from_server, to_server);  // the client owns both now
    SSL_connect(client.get());                          // wants to read the answer; the hello is written
    char* bytes = nullptr;
    const long size = BIO_get_mem_data(to_server, &bytes);
    return std::string(bytes, static_cast<size_t>(size));
}

TEST_F(SimLimits, TricklingClientsCostOnlyTheirOwnConnections)
{
    start({});
    struct Case {
        std::string port;
        std::string bytes;  // what each client sends, a byte at a time after the first ones
        std::function<HttpResult()> normal_request;
    };
    const std::string hello = tls_client_hello();
    ASSERT_GT(hello.size(), 100u);
    const Case cases[] = {
        {"star", "GET /api/index4/login?cdKey=" + std::string(1000, 'X'),
         [&] { return http_get(star_login_url(sim.url("star"), "FAULT-none", "1")); }},
        {"https", hello, [&] { return https_get(sim.url("https") + "/urlwx/tovbex.php", sim.url("ca")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        const int port = port_of(sim.url(c.port));
        // More clients than the port has workers, each sending its request (or
        // its TLS handshake) so slowly that no single read of theirs waits long.
        std::vector<std::unique_ptr<StalledConnection>> trickling;
        for (int i = 0; i < 300; ++i) {
            trickling.push_back(std::make_unique<StalledConnection>(port, c.bytes.substr(0, 5)));
            ASSERT_TRUE(trickling.back()->connected()) << i;
        }
        std::atomic<bool> finished{false};
        std::thread trickle([&] {
            for (size_t next = 5; !finished; next = std::min(next + 1, c.bytes.size() - 1)) {
                // A send fails once the server has closed the connection.
                for (const auto& connection : trickling) connection->send(c.bytes.substr(next, 1));
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        });

        // Answered while they still trickle (the request's own bound is 60 s).
        HttpResult normal = c.normal_request();
        EXPECT_EQ(normal.curl_error, 0);
        EXPECT_EQ(normal.status, 200) << normal.body;

        // And each of them is cut, however steadily its bytes keep coming.
        const auto give_up = Clock::now() + std::chrono::seconds(60);
        int still_open = 0;
        for (const auto& connection : trickling) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
            still_open += !connection->closed_by_server(std::max(left, std::chrono::milliseconds(0)));
        }
        finished = true;
        trickle.join();
        EXPECT_EQ(still_open, 0);
    }
}

// The sequence numbers of the logged requests, oldest first, from the log and
// its previous part, and the two files' lines and bytes together.
struct KeptLog {
    std::vector<long> sequence;
    std::uintmax_t bytes = 0;
};

KeptLog read_kept_log(const std::string& path)
{
    KeptLog kept;
    for (const std::string& part : {path + ".1", path}) {
        if (!std::filesystem::exists(part)) continue;
        kept.bytes += std::filesystem::file_size(part);
        std::istringstream lines(read_file(part));
        for (std::string line; std::getline(lines, line);) {
            nlohmann::json entry = parse_json(line);
            kept.sequence.push_back(std::stol(entry["fields"]["seq"].get<std::string>()));
        }
    }
    return kept;
}

TEST(SimRequestLog, KeepsOnlyTheNewestRequestsWithinBothBounds)
{
    // A login form with sixty 200-byte fields makes a log line of about 14 KB (sent
    // as plain text: the HTTP layer takes url-encoded forms up to 8 KiB only).
    std::string big_form = "proxyId=1&cid=&cdKey=nothing&type=1";
    for (int i = 0; i < 60; ++i) big_form += "&f" + std::to_string(i) + "=" + std::string(200, 'v');

    struct Case {
        std::string name;
        std::vector<std::string> bound;
        long requests;
        bool big;
        std::size_t most_lines;
        std::uintmax_t most_bytes;
    };
    const Case cases[] = {
        {"by requests", {"--request-log-requests", "10"}, 25, false, 10, 1u << 20},
        {"by size", {"--request-log-mib", "1"}, 150, true, 150, 1u << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        SimProcess sim;
        ASSERT_TRUE(sim.start(sim_args("127.0.0.1", dir.path() + "/state", c.bound))) << sim.stderr_text();
        for (long seq = 0; seq < c.requests; ++seq) {
            const std::string marker = "seq=" + std::to_string(seq);
            if (c.big)
                http_post(sim.url("panda") + "/api/index4/login", big_form + "&" + marker,
                          {"Content-Type: text/plain"});
            else
                http_get(sim.url("piggy") + "/api/index4/check?cdKey=nothing&" + marker);
        }
        EXPECT_EQ(sim.stop(), 0);

        const KeptLog kept = read_kept_log(dir.path() + "/state/requests.log");
        ASSERT_FALSE(kept.sequence.empty());
        EXPECT_LE(kept.sequence.size(), c.most_lines);
        EXPECT_LE(kept.bytes, c.most_bytes);
        EXPECT_LT(kept.sequence.size(), static_cast<std::size_t>(c.requests)) << "nothing was dropped";
        // The newest requests, in the order they were made (each is logged before
        // its answer goes out), and at least half the bound's worth.
        std::vector<long> newest(kept.sequence.size());
        std::iota(newest.begin(), newest.end(), c.requests - static_cast<long>(newest.size()));
        EXPECT_EQ(kept.sequence, newest);
        if (c.big)
            EXPECT_GE(kept.bytes, c.most_bytes / 2 - 20000);
        else
            EXPECT_GE(kept.sequence.size(), c.most_lines / 2);
    }
}

}  // namespace
