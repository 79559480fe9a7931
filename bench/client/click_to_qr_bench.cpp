// Click to QR code shown: the Star page's handler run whole (login and QR
// requests through web_request, UTF-8 conversion, JSON parse, payload cut,
// base64 decode with the message-pump hook, and the picture set, which
// decodes the PNG and fits it to the box as the window does) against the
// simulator on loopback, next to the same two requests made with a bare
// libcurl handle each, a plain base64 decode and a bare libpng decode, in
// the same run, alternating. The machine may be busy with other work, so the
// figures compared are the medians of the runs. The allocator keeps the memory
// freed by either side (no trimming, no fresh mappings for large blocks), so
// that neither side pays the page faults the other one caused.
//
// Target: ratio <= 1.3.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bare_curl_get.h"
#include "client/client_state.h"
#include "client/window/window_events.h"
#include "platform/base/base64.h"
#include "platform/ui/png_decode.h"
#include "tests/client/client_sim.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* bench_code = "BENCHSTAR0000001";

// The simulator, with a code that never runs out.
ClientSim& simulator()
{
    static ClientSim sim({"--code", std::string("star=") + bench_code, "--code-uses", "0", "--request-log", "none"});
    return sim;
}

// A main window without a display: texts in memory; the picture decoded and
// fitted to 图片框1 as the picture box does.
class BenchWindow : public MainWindow {
public:
    std::string text(Control control) const override
    {
        const auto found = texts.find(control);
        return found == texts.end() ? std::string() : found->second;
    }
    int chosen_index(Control) const override { return -1; }
    void append_text(Control control, std::string_view text) override { texts[control] += text; }
    void replace_text(Control control, std::string_view text) override { texts[control] = std::string(text); }
    bool set_picture(const Bytes& png) override
    {
        picture = fit_whole_pixels(decode_png_rgba(png), 220, 230);
        return !picture.empty();
    }
    void show_start_picture() override { picture = {}; }
    void set_picture_caption(std::string_view) override {}
    void set_picture_covered(bool) override {}
    void set_checked(Control, bool) override {}
    void wait_for(const std::function<void()>& work) override { work(); }
    void disable(Control) override {}
    void select_page(Page) override {}
    void message_box(std::string_view text, std::optional<std::string_view>) override { last_message = text; }
    void set_caption(std::string_view) override {}
    std::string caption() const override { return {}; }
    void show_busy(bool) override {}

    std::map<Control, std::string> texts;
    RgbaImage picture;
    std::string last_message;
};

void pump_nothing() {}

// The JSON text member that follows `"name":"`.
std::string member_text(const std::string& json, const std::string& name)
{
    const std::string key = "\"" + name + "\":\"";
    const std::size_t start = json.find(key);
    if (start == std::string::npos) return {};
    const std::size_t from = start + key.size();
    return json.substr(from, json.find('"', from) - from);
}

// Pixels of the PNG, by libpng's simplified interface; 0 on failure.
std::size_t bare_png_decode(const std::string& png)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return 0;
    image.format = PNG_FORMAT_RGBA;
    std::string pixels(PNG_IMAGE_SIZE(image), '\0');
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return 0;
    return static_cast<std::size_t>(image.width) * image.height;
}

std::size_t bare_click_to_qr(const std::string& origin)
{
    const std::string login =
        bare_curl_get(origin + "/api/index4/login?cdKey=" + bench_code + "&type=0&session=&proxyId=-1&cid=-1");
    const std::string session = member_text(login, "session");
    const std::string qr =
        bare_curl_get(origin + "/api/index4/qrcode?session=" + session + "&type=0&cid=-1&logintype=0&proxyId=-1");
    const std::string payload = member_text(qr, "qrCodeBase64");
    const std::size_t comma = payload.find(',');
    return bare_png_decode(base64_decoded(comma == std::string::npos ? "" : payload.substr(comma + 1)));
}

double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_ClickToQrShown(benchmark::State& state)
{
    ClientSim& sim = simulator();
    if (!sim.running()) return state.SkipWithError("marvoli-sim did not start");
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    apply_client_settings(sim.settings());
    set_message_pump_hook(pump_nothing);
    const std::string origin = "http://" + sim.address() + ":5959";

    BenchWindow window;
    window.texts[Control::编辑框_输入权限码_星星] = bench_code;
    current_mode = "0";
    // One unmeasured run of each first.
    on_control_event(window, Control::按钮_获取二维码_星星);
    bare_click_to_qr(origin);

    std::vector<double> handler_ms, bare_ms;
    for (auto _ : state) {
        window.picture = {};
        window.texts[Control::编辑框_返回数据_星星].clear();
        auto start = Clock::now();
        on_control_event(window, Control::按钮_获取二维码_星星);
        handler_ms.push_back(milliseconds_since(start));

        start = Clock::now();
        const std::size_t bare_pixels = bare_click_to_qr(origin);
        bare_ms.push_back(milliseconds_since(start));

        if (window.picture.empty() || bare_pixels == 0)
            return state.SkipWithError(("no QR code came: " + window.last_message).c_str());
    }
    set_message_pump_hook(nullptr);
    const double handler = median(handler_ms), bare = median(bare_ms);
    state.counters["handler_ms"] = handler;
    state.counters["bare_ms"] = bare;
    state.counters["ratio"] = handler / bare;
    std::printf(
        "click to QR shown (medians of %zu runs): Star handler %.2f ms, bare libcurl + libpng %.2f ms, "
        "ratio %.2f (target <= 1.3)\n",
        handler_ms.size(), handler, bare, handler / bare);
}
BENCHMARK(BM_ClickToQrShown)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
