// The client's skin binding on the module machine: the engine calls apply_skin
// makes (recorded by a stand-in engine built from C that hands every call's
// arguments to a host module of the test), the look the real engine sends
// through the client's host module, the client without an engine, and the
// exit routine.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/app_init.h"
#include "client/client_state.h"
#include "client/program_end.h"
#include "client/skin/skin_binding.h"
#include "client/skin/skin_data.h"
#include "client/skin/skin_host.h"
#include "client/window/main_window_layout.h"
#include "client/window/window_events.h"
#include "common/module/module_machine.h"
#include "tests/client/recording_window.h"
#include "tests/http/loopback_server.h"
#include "tests/skin/skin_engine_c.h"
#include "tests/skin/skin_recorder_host.h"

namespace {

using Image = std::vector<unsigned char>;
using Words = std::vector<ModuleWord>;

Image read_file(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Image recording_engine() { return read_file(RECORDING_ENGINE_PATH); }

Image real_engine()
{
    const auto image = skin_engine_image();
    return {image.begin(), image.end()};
}

Image block_bytes()
{
    const auto block = skin_block();
    return {block.begin(), block.end()};
}

// The image with one export renamed in its export table, so that the loader
// no longer finds it by its name.
Image without_export(Image image, const std::string& name)
{
    const std::string entry = name + '\0';
    auto at = std::search(image.begin(), image.end(), entry.begin(), entry.end());
    EXPECT_NE(at, image.end()) << name << " is not in the image";
    EXPECT_EQ(std::search(at + 1, image.end(), entry.begin(), entry.end()), image.end()) << name << " twice";
    if (at != image.end()) *at = 'X';
    return image;
}

// One call the recording engine received.
struct EngineCall {
    std::string name;
    Words words;
    Image data;                           // SkinH_AttachRes: the bytes at its first two words
    std::optional<std::string> password;  // SkinH_AttachRes: the text at its third word, if not 0
    std::string caption;                  // the watched window's caption during the call
};

std::vector<EngineCall> engine_calls;
const MainWindow* watched_window = nullptr;

// A word of the module machine's memory; 0xDEADBEEF when it cannot be read.
ModuleWord read_word(const ModuleMachine& machine, ModuleAddress at)
{
    std::uint8_t bytes[sizeof(ModuleWord)] = {};
    if (!machine.read(at, bytes)) return 0xDEADBEEF;
    ModuleWord value = 0;
    for (std::size_t i = sizeof value; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

ModuleWord record_engine_call(ModuleMachine& machine, std::uint32_t which, std::uint32_t count, ModuleAddress words)
{
    static const std::map<std::uint32_t, std::string> names{
        {1, "SkinH_AttachRes"}, {2, "SkinH_AdjustAero"}, {3, "SkinH_SetAero"}};
    EngineCall call;
    call.name = names.count(which) ? names.at(which) : "unknown";
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(count, 16); ++i)
        call.words.push_back(read_word(machine, words + sizeof(ModuleWord) * i));
    if (call.name == "SkinH_AttachRes" && call.words.size() == 6) {
        call.data.resize(std::min<ModuleWord>(call.words[1], 1u << 20));
        if (!machine.read(call.words[0], call.data)) call.data = {'?'};
        if (call.words[2] != 0) call.password = machine.read_c_string(call.words[2]).value_or("?");
    }
    if (watched_window) call.caption = watched_window->caption();
    engine_calls.push_back(std::move(call));
    return 1;
}

namespace {

// What the engine sent through the client's host module.
class RecordingTheme : public SkinTheme {
public:
    void set_scheme(std::string_view name) override { schemes.emplace_back(name); }
    void set_font(std::string_view face, int pixel_size) override { fonts.emplace_back(std::string(face), pixel_size); }
    void set_color(skin_color_slot slot, std::uint32_t rgb) override
    {
        palette[slot] = rgb;
        ++colors_sent;
    }
    bool untouched() const { return schemes.empty() && fonts.empty() && colors_sent == 0; }

    std::vector<std::string> schemes;
    std::vector<std::pair<std::string, int>> fonts;
    std::map<int, std::uint32_t> palette;
    int colors_sent = 0;
};

Settings unreachable_endpoints()
{
    Settings settings = default_settings();
    settings.app_init_url = "http://127.0.0.1:9/api/app/appinit/";  // nothing listens on the discard port
    return settings;
}

// What the hand-off test's function-pointer hooks read and write.
Settings hand_off_settings;
std::string hand_off_updater_folder;
int program_ends = 0;

Settings read_hand_off_settings() { return hand_off_settings; }
std::string read_hand_off_updater_folder() { return hand_off_updater_folder; }
void count_program_end(int) { ++program_ends; }

class SkinBindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(register_skin_recorder());
        release_client_state();
        engine_calls.clear();
        watched_window = nullptr;
        set_skin_theme(&theme);
        make_client_module();
    }
    void TearDown() override
    {
        if (client_module) client_module->free();  // each test loads its engine afresh
        release_client_state();
        set_skin_theme(nullptr);
        watched_window = nullptr;
    }

    static std::vector<std::string> names(const std::vector<EngineCall>& calls)
    {
        std::vector<std::string> result;
        for (const auto& call : calls) result.push_back(call.name);
        return result;
    }

    RecordingTheme theme;
};

constexpr ModuleWord minus_one = 0xFFFFFFFFu;

TEST_F(SkinBindingTest, ApplySkinMakesTheFourEngineCallsWithTheirArguments)
{
    load_skin_engine(recording_engine());
    ASSERT_NE(client_module->base(), 0u);

    apply_skin();

    ASSERT_EQ(names(engine_calls),
              (std::vector<std::string>{"SkinH_AttachRes", "SkinH_AdjustAero", "SkinH_SetAero", "SkinH_AdjustAero"}));
    const EngineCall& attach = engine_calls[0];
    ASSERT_EQ(attach.words.size(), 6u);
    EXPECT_NE(attach.words[0], 0u) << "the skin data's address";
    EXPECT_EQ(attach.words[1], skin_block().size()) << "the skin block's own length";
    EXPECT_EQ(attach.data, block_bytes()) << "the engine reads the skin block at that address";
    EXPECT_EQ(Words(attach.words.begin() + 2, attach.words.end()), (Words{0, 0, 0, 0})) << "no password, 0, 0, 0";
    EXPECT_FALSE(attach.password);
    EXPECT_EQ(engine_calls[1].words, (Words{255, 0, 0, 6, 0, 0, 0, 0, 0}));
    EXPECT_EQ(engine_calls[2].words, (Words{1}));
    EXPECT_EQ(engine_calls[3].words, (Words{255, 0, 0, 6, 0, 0, 0, 51, 204}));
}

TEST_F(SkinBindingTest, TheTwoAdjustAeroCallsDifferOnlyInTheirLastThreeValues)
{
    load_skin_engine(recording_engine());
    apply_skin();

    std::vector<Words> adjust;
    for (const auto& call : engine_calls)
        if (call.name == "SkinH_AdjustAero") adjust.push_back(call.words);
    ASSERT_EQ(adjust.size(), 2u);
    ASSERT_EQ(adjust[0].size(), 9u);
    ASSERT_EQ(adjust[1].size(), 9u);
    EXPECT_TRUE(std::equal(adjust[0].begin(), adjust[0].begin() + 6, adjust[1].begin()));
    EXPECT_EQ(Words(adjust[0].begin() + 6, adjust[0].end()), (Words{0, 0, 0}));
    EXPECT_EQ(Words(adjust[1].begin() + 6, adjust[1].end()), (Words{0, 51, 204}));
}

TEST_F(SkinBindingTest, ApplySkinParametersReplaceTheFourthAndTheFirstValue)
{
    load_skin_engine(recording_engine());

    apply_skin({.aero_level = 9, .aero_opacity = 128});
    ASSERT_EQ(engine_calls.size(), 4u);
    EXPECT_EQ(engine_calls[1].words, (Words{128, 0, 0, 9, 0, 0, 0, 0, 0}));
    EXPECT_EQ(engine_calls[3].words, (Words{255, 0, 0, 9, 0, 0, 0, 51, 204})) << "the first value stays 255";

    engine_calls.clear();
    apply_skin({.aero_level = 0});
    ASSERT_EQ(engine_calls.size(), 4u);
    EXPECT_EQ(engine_calls[1].words, (Words{255, 0, 0, 0, 0, 0, 0, 0, 0})) << "0 is a value given, not left out";
    EXPECT_EQ(engine_calls[3].words, (Words{255, 0, 0, 0, 0, 0, 0, 51, 204}));
}

TEST_F(SkinBindingTest, EachOperationPassesItsArgumentsAsWords)
{
    load_skin_engine(recording_engine());
    const Image data{'.', 'S', 'H', 'E', 0, 3, 0, 0x80};

    skin_attach_res(data, "secret", -1, 7, 65536);
    skin_adjust_aero({1, 2, 3, 42, 5, 6, 7, 8, 9});
    skin_set_aero_color(10, 20, -30);  // with the fourth value just given
    skin_set_aero(false);
    skin_set_aero(true);
    skin_attach_res({}, "", 0, 0, 0);

    ASSERT_EQ(engine_calls.size(), 6u);
    EXPECT_EQ(engine_calls[0].data, data);
    EXPECT_EQ(engine_calls[0].words[1], data.size());
    EXPECT_EQ(engine_calls[0].password, "secret");
    EXPECT_EQ(Words(engine_calls[0].words.begin() + 3, engine_calls[0].words.end()), (Words{minus_one, 7, 65536}));
    EXPECT_EQ(engine_calls[1].words, (Words{1, 2, 3, 42, 5, 6, 7, 8, 9}));
    EXPECT_EQ(engine_calls[2].words, (Words{255, 0, 0, 42, 0, 0, 10, 20, 0xFFFFFFE2u}));
    EXPECT_EQ(engine_calls[3].words, (Words{0}));
    EXPECT_EQ(engine_calls[4].words, (Words{1}));
    EXPECT_EQ(Words(engine_calls[5].words.begin() + 1, engine_calls[5].words.end()), (Words{0, 0, 0, 0, 0}))
        << "empty data has length 0, an empty password the null address";
}

TEST_F(SkinBindingTest, AMissingExportSkipsOnlyItsOwnCalls)
{
    struct Case {
        const char* missing;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases{
        {"SkinH_AttachRes", {"SkinH_AdjustAero", "SkinH_SetAero", "SkinH_AdjustAero"}},
        {"SkinH_AdjustAero", {"SkinH_AttachRes", "SkinH_SetAero"}},
        {"SkinH_SetAero", {"SkinH_AttachRes", "SkinH_AdjustAero", "SkinH_AdjustAero"}},
    };
    for (const Case& c : cases) {
        engine_calls.clear();
        load_skin_engine(without_export(recording_engine(), c.missing));
        ASSERT_NE(client_module->base(), 0u) << c.missing;
        apply_skin();
        EXPECT_EQ(names(engine_calls), c.calls) << "without " << c.missing;
    }
}

TEST_F(SkinBindingTest, TheRealEngineDressesTheWindowInTheSkinWithTheClientsTint)
{
    if (skin_engine_image().empty()) GTEST_SKIP() << "built without the i686 cross compiler";
    skin_description skin{};
    ASSERT_TRUE(parse(read_skin_description(), skin));

    load_skin_engine();
    ASSERT_NE(client_module->base(), 0u);
    apply_skin();

    EXPECT_EQ(theme.schemes, (std::vector<std::string>{skin.scheme}));
    EXPECT_EQ(theme.fonts,
              (std::vector<std::pair<std::string, int>>{{skin.font_face, static_cast<int>(skin.font_size)}}));
    // The palette last sent: the skin's colours with the tint of the final SkinH_AdjustAero call laid over.
    const skin_aero client_tint{{255, 0, 0, 6, 0, 0, 0, 51, 204}, 1};
    unsigned expected[SKIN_COLOR_SLOT_COUNT];
    skin_make_palette(&skin, &client_tint, expected);
    ASSERT_EQ(theme.palette.size(), static_cast<std::size_t>(SKIN_COLOR_SLOT_COUNT));
    for (int slot = 0; slot < SKIN_COLOR_SLOT_COUNT; ++slot)
        EXPECT_EQ(theme.palette[slot], expected[slot]) << skin_slot_name(static_cast<skin_color_slot>(slot));
    EXPECT_NE(theme.palette[SKIN_WINDOW_BACKGROUND], skin.colors[SKIN_WINDOW_BACKGROUND] & 0xFFFFFFu)
        << "the tint is on";
}

// Creation runs the skin before the caption gets its version: every engine
// call sees the design caption.
TEST_F(SkinBindingTest, WindowCreationAttachesTheSkinBeforeTheCaptionIsCompleted)
{
    load_skin_engine(recording_engine());
    RecordingWindow window;
    watched_window = &window;

    on_window_created(window, unreachable_endpoints);

    ASSERT_EQ(engine_calls.size(), 4u);
    for (const auto& call : engine_calls) EXPECT_EQ(call.caption, main_window_design_caption) << call.name;
    EXPECT_EQ(window.caption(), std::string(main_window_design_caption) + " v2.02");
}

// Whatever is wrong with the engine, window creation completes, nothing of a
// skin reaches the window, and the skin adds no message: the window's messages
// are those of a creation with the working engine.
TEST_F(SkinBindingTest, WithoutAWorkingEngineTheWindowIsCreatedUnskinnedAndSilently)
{
    if (skin_engine_image().empty()) GTEST_SKIP() << "built without the i686 cross compiler";
    RecordingWindow skinned;
    load_skin_engine();
    on_window_created(skinned, unreachable_endpoints);
    ASSERT_FALSE(theme.untouched());

    const Image engine = real_engine();
    Image not_pe = engine;
    const std::size_t nt_headers = engine.at(0x3C) | engine.at(0x3D) << 8 | engine.at(0x3E) << 16;
    not_pe.at(nt_headers) = 'X';  // "PE\0\0" no longer
    const std::vector<std::pair<const char*, Image>> engines{
        {"no engine bytes", {}},
        {"the first 200 bytes", Image(engine.begin(), engine.begin() + 200)},
        {"no PE signature", not_pe},
        {"no SkinH_AttachRes", without_export(real_engine(), "SkinH_AttachRes")},
    };
    for (const auto& [what, image] : engines) {
        release_client_state();
        make_client_module();
        theme = RecordingTheme{};
        load_skin_engine(image);
        RecordingWindow window;
        on_window_created(window, unreachable_endpoints);
        EXPECT_TRUE(theme.untouched()) << what;
        EXPECT_EQ(window.caption(), std::string(main_window_design_caption) + " v2.02") << what;
        EXPECT_EQ(window.messages.size(), skinned.messages.size()) << what;
    }
}

// The exit routine (which also ends a run that hands over to the updater)
// destroys the MemoryModule object without unloading the engine; no engine
// call follows it.
TEST_F(SkinBindingTest, TheExitRoutineLeavesTheEngineLoadedAndNoEngineCallFollows)
{
    load_skin_engine(recording_engine());
    const ModuleAddress base = client_module->base();
    ASSERT_NE(base, 0u);
    apply_skin();
    engine_calls.clear();

    release_client_state();

    EXPECT_EQ(client_module, nullptr);
    EXPECT_NE(module_machine().reserved_size(base), 0u) << "the engine's memory is still there";
    apply_skin();
    skin_attach_res(block_bytes(), "", 0, 0, 0);
    skin_adjust_aero({255, 0, 0, 6, 0, 0, 0, 0, 0});
    skin_set_aero(true);
    skin_set_aero_color(0, 51, 204);
    EXPECT_TRUE(engine_calls.empty());

    module_machine().release(base);  // the next test's engine loads at its own address
}

#if !defined(_WIN32)
// A run whose app-init call announces a newer version, with the updater
// beside the client, hands over and ends inside window creation: no engine
// call follows the engine's load.
TEST_F(SkinBindingTest, AHandOffToTheUpdaterMakesNoEngineCall)
{
    LoopbackServer app_init(ok_answer(R"({"code":1,"data":{"version":"9.99","name":"marvoli_new","notice":""}})"),
                            "127.0.20.7");
    hand_off_settings = unreachable_endpoints();
    hand_off_settings.app_init_url = app_init.base_url() + "/api/app/appinit/";
    std::string folder = (std::filesystem::temp_directory_path() / "skin_hand_off_XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    hand_off_updater_folder = folder;
    const std::string updater = folder + "/update";
    std::ofstream(updater) << "#!/bin/sh\nexit 0\n";
    ASSERT_EQ(::chmod(updater.c_str(), 0755), 0);
    program_ends = 0;
    replace_program_end(count_program_end);
    replace_updater_folder(read_hand_off_updater_folder);

    load_skin_engine(recording_engine());
    ASSERT_NE(client_module->base(), 0u);
    RecordingWindow window;
    on_window_created(window, read_hand_off_settings);

    replace_program_end(nullptr);
    replace_updater_folder(nullptr);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(program_ends, 1) << "the client handed over to the updater";
    EXPECT_TRUE(engine_calls.empty()) << engine_calls.size() << " engine calls after the hand-off";
    EXPECT_EQ(window.caption(), main_window_design_caption);
}
#endif

// The host functions are reached from module code with words it chose: the
// client's host module must not be talked into freeing what it did not hand
// out, nor into host allocations of any size asked.
TEST_F(SkinBindingTest, HostModuleRefusesWordsItShouldNotTrust)
{
    ASSERT_TRUE(register_skin_host());
    ModuleMachine& machine = module_machine();
    const auto host = machine.find_host_module(SKIN_HOST_MODULE_NAME);
    ASSERT_NE(host, 0u);
    auto call = [&](const char* name, std::array<ModuleWord, 10> words) {
        const ModuleCallResult result = machine.call(machine.host_proc(host, name), words);
        EXPECT_TRUE(result.ok()) << name;
        return result.value;
    };

    load_skin_engine(recording_engine());
    const ModuleAddress engine = client_module->base();
    ASSERT_NE(engine, 0u);
    call("host_free", {engine});
    EXPECT_NE(machine.reserved_size(engine), 0u) << "host_free released the engine";

    const ModuleAddress block = call("host_alloc", {64});
    ASSERT_NE(block, 0u);
    EXPECT_EQ(call("host_lzma_unpack", {block, 0x7FFFFFFF, block, 16}), 0u);
    EXPECT_EQ(call("host_lzma_unpack", {block, 16, block, 0x7FFFFFFF}), 0u);
    ASSERT_TRUE(machine.write_u32(block, 0xFFFFFFFF));
    EXPECT_EQ(call("host_lzma_unpack", {block, 64, block + 32, 32}), 0u) << "properties byte 0xFF is no LZMA header";
    call("host_set_color", {SKIN_COLOR_SLOT_COUNT, 0x123456});
    call("host_set_scheme", {0x7000});  // unmapped
    EXPECT_TRUE(theme.untouched());
    call("host_free", {block});
    EXPECT_EQ(machine.reserved_size(block), 0u);
}

}  // namespace
