// The simulator harness of the Windows test programs, run under wine against
// the Linux marvoli-sim.
#include <gtest/gtest.h>
#include <png.h>

#include "tests/scratch_folder.h"
#include "tests/sim/sim_harness.h"
#include "tests/sim/wine_unix.h"

namespace {

// Drives the harness against a real simulator process: start-up, code login, QR answer, and the
// ways the process can end. Whether the process is alive is judged from the Unix process list, by
// searching for the scratch folder's Unix path, which stands in the simulator's command line and
// tells this run from others. Tests that use both objects declare the ScratchFolder before the
// SimProcess, so the folder object outlives the process object. A search after stop() needs no
// extra wait, because stop() returns once the end is recorded.
const std::string png_prefix = "data:image/png;base64,";

// Whether a Unix process whose command line contains `text` is running.
bool unix_process_naming(const std::string& text)
{
    // The -- keeps a text that starts with a dash from being taken as an option. A status of -1
    // must fail here, since it would otherwise count as "not running" and let the checks for an
    // ended process pass.
    const UnixCommandResult probe = run_unix_command("pgrep -f -- " + shell_quoted(text));
    EXPECT_NE(probe.status, -1) << "pgrep did not finish";
    return probe.status == 0;
}

// The body of a raw HTTP/1.1 answer; empty without one.
std::string body_of(const std::string& reply)
{
    // The first blank line ends the headers, and + 4 skips its two line ends: in "A\r\n\r\nB" the
    // match is at 1 and the body starts at 5.
    const size_t end = reply.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

std::string white_png(unsigned size)
{
    // libpng requires the opaque pointer to be null and the version to be set before the write.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = size;
    image.format = PNG_FORMAT_GRAY;
    const std::vector<unsigned char> pixels(size * size, 255);
    // The length goes in as the buffer's capacity and comes back as the bytes used. A picture that
    // does not fit makes the write fail and gives an empty string.
    std::vector<unsigned char> bytes(1 << 16);
    png_alloc_size_t length = bytes.size();
    if (!png_image_write_to_memory(&image, bytes.data(), &length, 0, pixels.data(), 0, nullptr)) return {};
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace

// A Windows scratch folder reaches the Linux program as its Unix path, the
// access code comes over WinHTTP, the QR answer over a raw socket, and the
// code in its picture reads back the session.
TEST(SimHarnessUnderWine, CodeLoginAndQrCodeAgainstTheLinuxSimulator)
{
    ScratchFolder state;
    const std::string unix_state = unix_path(state.path());
    ASSERT_FALSE(unix_state.empty()) << state.path();
    SimProcess sim;
    ASSERT_TRUE(sim.start(sim_args("127.0.0.1", state.path() + "/state"))) << sim.stderr_text();
    EXPECT_EQ(sim.url("star").rfind("http://127.0.0.1:", 0), 0u) << sim.ready_line();
    EXPECT_TRUE(unix_process_naming(unix_state));
    // start() has already turned this entry into a Windows path, so it can be opened from here.
    EXPECT_NE(read_file(sim.url("ca")).find("BEGIN CERTIFICATE"), std::string::npos) << sim.url("ca");

    const std::string code = fetch_code(sim, "1");
    ASSERT_FALSE(code.empty());
    const HttpResult login = http_get(star_login_url(sim.url("star"), code, "2"));
    ASSERT_EQ(login.status, 200) << login.curl_error;
    const nlohmann::json login_json = parse_json(login.body);
    ASSERT_EQ(login_json["code"], 1) << login.body;
    const std::string session = login_json["data"]["session"];

    const std::string target = qrcode_url("", session, "2");
    // Connection: close makes the server end the connection after its answer, so raw_exchange need
    // not wait for its poll to run out.
    const std::string reply =
        raw_exchange("127.0.0.1", port_of(sim.url("star")),
                     "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    ASSERT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    const nlohmann::json qr = parse_json(body_of(reply));
    ASSERT_EQ(qr["code"], 1) << reply;
    const std::string payload = qr["data"]["qrCodeBase64"];
    ASSERT_EQ(payload.rfind(png_prefix, 0), 0u);
    EXPECT_EQ(read_qr(base64_decoded(payload.substr(png_prefix.size()))),
              "marvoli-sim:star:login?session=" + session + "&type=2&proxyId=-1");
    EXPECT_NE(read_file(state.path() + "/state/requests.log").find("chaxun"), std::string::npos);

    EXPECT_EQ(sim.stop(), 0) << sim.stderr_text();
    EXPECT_FALSE(unix_process_naming(unix_state));
}

TEST(SimHarnessUnderWine, PicturesWithoutACodeReadAsNothing)
{
    const std::string blank = white_png(64);
    ASSERT_FALSE(blank.empty());
    EXPECT_EQ(read_qr(blank), "");
    EXPECT_EQ(read_qr("not a picture"), "");
}

TEST(SimHarnessUnderWine, RefusedOptionsShowAsExitStatusAndStandardError)
{
    SimProcess sim;
    // Without waiting for readiness, start() succeeds as soon as the process id is recorded, even
    // though the program then refuses its option.
    ASSERT_TRUE(sim.start({"--bogus"}, false));
    EXPECT_EQ(sim.wait_exit(), 2);
    EXPECT_NE(sim.stderr_text().find("unknown option --bogus"), std::string::npos) << sim.stderr_text();

    // The port is above 65535, so the program ends without a ready line and start() reports
    // failure.
    SimProcess never_ready;
    EXPECT_FALSE(never_ready.start({"--http-port", "99999"}));
}

// The status is what the shell's wait reports: the program's own exit status, or 128 plus the
// signal number if the signal killed it.
struct SignalCase {
    int signal_number;
    int status;
};

TEST(SimHarnessUnderWine, TheSignalReachesTheSimulatorAndItsEndIsReported)
{
    // Signals 15 and 2 let the simulator finish by itself with 0; signal 9 cannot be caught, so
    // the shell reports 137.
    const SignalCase cases[] = {{15, 0}, {2, 0}, {9, 128 + 9}};
    for (const SignalCase& c : cases) {
        ScratchFolder state;
        SimProcess sim;
        ASSERT_TRUE(sim.start(sim_args("127.0.0.1", state.path()))) << sim.stderr_text();
        EXPECT_EQ(sim.stop(c.signal_number), c.status) << "signal " << c.signal_number;
        EXPECT_FALSE(unix_process_naming(unix_path(state.path()))) << "signal " << c.signal_number;
    }
}

TEST(SimHarnessUnderWine, AForgottenSimulatorEndsWithItsHarness)
{
    ScratchFolder state;
    {
        SimProcess sim;
        ASSERT_TRUE(sim.start(sim_args("127.0.0.1", state.path()))) << sim.stderr_text();
        ASSERT_TRUE(unix_process_naming(unix_path(state.path())));
    }
    // The destructor sent signal 9 and waited for the recorded status before this search.
    EXPECT_FALSE(unix_process_naming(unix_path(state.path())));
}
