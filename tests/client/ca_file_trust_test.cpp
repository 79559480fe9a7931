// The ca_file setting honoured by both request engines on every platform: an
// HTTPS server is trusted through the CA named there, and not through another
// CA nor without one. On Windows the platform's stacks know only the system's
// roots, and the programs check the server's chain against the file themselves.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "common/http/web_request.h"
#include "platform/net/download.h"
#include "platform/net/net_settings.h"
#include "tests/client/client_sim.h"
#include "tests/scratch_folder.h"

namespace {

bool is_png(const Bytes& bytes) { return bytes.size() > 8 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G'; }

struct Engine {
    const char* name;
    std::function<Bytes(const std::string& url)> fetch;
};

const Engine engines[] = {
    {"web_request", [](const std::string& url) { return web_request(url); }},
    {"download_bytes", [](const std::string& url) { return download_bytes(url); }},
};

std::string read_text(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(CaFileTrust, OnlyTheNamedCaIsTrustedByEitherEngine)
{
    const ScratchFolder folder("marvoli-ca-trust");
    ASSERT_FALSE(folder.path().empty());
    const std::string earlier_ca = folder.path() + "/earlier-ca.pem";
    {
        std::optional<ClientSim> earlier(std::in_place);
        ASSERT_TRUE(earlier->running()) << earlier->stderr_text();
        std::ofstream(earlier_ca, std::ios::binary) << read_text(earlier->settings().ca_file);
        ASSERT_EQ(net_set_extra_ca_file(earlier->settings().ca_file), "");
        for (const Engine& engine : engines)
            EXPECT_TRUE(is_png(engine.fetch(earlier->settings().manual_claim_image_url))) << engine.name;
    }
    // A simulator of its own makes a CA of its own: the earlier one is no CA of this server's.
    ClientSim sim;
    ASSERT_TRUE(sim.running()) << sim.stderr_text();
    const std::string url = sim.settings().manual_claim_image_url;
    for (const Engine& engine : engines) {
        SCOPED_TRACE(engine.name);
        // (Without a CA file first: a connection that an earlier request left
        // open would not be checked again by the platform's stack.)
        ASSERT_EQ(net_set_extra_ca_file(""), "");
        EXPECT_TRUE(engine.fetch(url).empty()) << "trusted without its CA";
        ASSERT_EQ(net_set_extra_ca_file(earlier_ca), "");
        EXPECT_TRUE(engine.fetch(url).empty()) << "trusted through another CA";
        ASSERT_EQ(net_set_extra_ca_file(sim.settings().ca_file), "");
        EXPECT_TRUE(is_png(engine.fetch(url))) << "not trusted through its CA";
    }
    net_set_extra_ca_file("");
}

}  // namespace
