// The window's routing is made from the service page records: a fourth page,
// known only to this test, gets its events, its region list and its code
// distributor request from its record alone, and its handler is handed the
// program's mode and region and has its session kept.

#include <gtest/gtest.h>

#include <vector>

#include "client/client_state.h"
#include "client/services/service_actions.h"
#include "client/window/event_table.h"
#include "tests/client/recording_window.h"
#include "tests/http/loopback_server.h"
#include "tests/test_environment.h"

namespace {

// Controls beyond the window's own, for the test's page.
constexpr Control extra(int n) { return static_cast<Control>(control_count + n); }

constexpr Control code_box = extra(0), fetch_button = extra(1), qr_button = extra(5), result_box = extra(6),
                  region_list = extra(7), status_button = extra(8);
constexpr std::array<Control, mode_count> mode_radios{extra(2), extra(3), extra(4)};

std::string fourth_region;
std::vector<ServiceContext> qr_contexts;

std::optional<std::string> fourth_get_qr_code(MainWindow&, const ServicePage&, const ServiceContext& context)
{
    qr_contexts.push_back(context);
    return "session-4";
}

std::optional<std::string> fourth_status(MainWindow&, const ServicePage&, const ServiceContext&)
{
    return std::nullopt;
}

// The window's three pages and a fourth on the help page's place.
std::vector<ServicePage> four_pages()
{
    std::vector<ServicePage> pages(service_pages().begin(), service_pages().end());
    pages.push_back({
        .page = Page::help,
        .port = "4949",
        .host = &Settings::star_host,
        .code_box = code_box,
        .fetch_button = fetch_button,
        .distributor_body = "xz=7",
        .mode_radios = mode_radios,
        .qr_button = {qr_button, fourth_get_qr_code},
        .result_box = result_box,
        .region_list = region_list,
        .region = &fourth_region,
        .extra_button = ServiceButton{status_button, fourth_status},
    });
    return pages;
}

class FourthServicePage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { clear_proxy_environment(); }
    void SetUp() override
    {
        release_client_state();
        fourth_region.clear();
        qr_contexts.clear();
    }
    void TearDown() override { release_client_state(); }

    const ControlEvent& event_of(Control control)
    {
        found = find_control_event(table, control);
        EXPECT_TRUE(found.has_value()) << control_name(control);
        return *found;
    }
    void run(Control control) { run_control_event(window, event_of(control)); }

    const std::vector<ServicePage> pages = four_pages();
    const ServicePage& fourth = pages.back();
    const std::vector<ControlEvent> table = build_event_table(pages);
    std::optional<ControlEvent> found;
    RecordingWindow window;
};

TEST_F(FourthServicePage, EveryControlOfTheRecordHasItsEvent)
{
    using Kind = ControlEvent::Kind;
    for (int mode = 0; mode < mode_count; ++mode) {
        const ControlEvent& radio = event_of(mode_radios[mode]);
        EXPECT_EQ(radio.kind, Kind::choose_mode);
        EXPECT_EQ(radio.mode, static_cast<Mode>(mode));
        EXPECT_EQ(radio.service, &fourth);
    }
    EXPECT_EQ(event_of(region_list).kind, Kind::choose_region);
    EXPECT_EQ(event_of(fetch_button).action, &fetch_access_code);
    EXPECT_EQ(event_of(qr_button).action, &fourth_get_qr_code);
    EXPECT_EQ(event_of(status_button).action, &fourth_status);
    for (Control button : {fetch_button, qr_button, status_button}) {
        EXPECT_EQ(event_of(button).kind, Kind::run_action);
        EXPECT_EQ(event_of(button).service, &fourth);
    }
    // Boxes are not clicked.
    EXPECT_FALSE(find_control_event(table, code_box));
    EXPECT_FALSE(find_control_event(table, result_box));
    // The help page's button now shows a service page.
    EXPECT_EQ(event_of(Control::按钮_使用帮助).service, &fourth);

    EXPECT_EQ(region_lists(pages),
              (std::vector<Control>{Control::组合框_地区_熊猫, Control::组合框_地区_小猪, region_list}));
    EXPECT_EQ(read_only_boxes(pages),
              (std::vector<Control>{Control::编辑框_返回数据_熊猫, Control::编辑框_返回数据_星星,
                                    Control::编辑框_返回数据_小猪, result_box, Control::编辑框_使用帮助,
                                    Control::编辑框_更新记录}));
    // The window's own table knows nothing of it.
    const std::vector<ControlEvent> own = build_event_table(service_pages());
    EXPECT_FALSE(find_control_event(own, qr_button));
    EXPECT_EQ(find_control_event(own, Control::按钮_使用帮助)->service, nullptr);
}

TEST_F(FourthServicePage, ChoicesReachItsHandlerAndItsSessionIsKept)
{
    window.texts[mode_radios[2]] = "检测屏蔽模式";
    run(mode_radios[2]);
    window.choose(region_list, 3);
    window.texts[region_list] = "浙江";
    run(region_list);
    current_session = "stale";
    run(qr_button);

    ASSERT_EQ(qr_contexts.size(), 1u);
    EXPECT_EQ(qr_contexts[0].mode, "2");
    EXPECT_EQ(qr_contexts[0].region, "2");
    EXPECT_EQ(current_session, "session-4");
    EXPECT_EQ(window.texts[result_box], "* 选择模式：检测屏蔽模式\r\n* 选择地区：浙江\r\n");

    // Its page's button asks for a mode again.
    run(Control::按钮_使用帮助);
    EXPECT_EQ(current_mode, "");
    EXPECT_EQ(window.pages, std::vector<Page>{Page::help});
}

TEST_F(FourthServicePage, ItsFetchButtonPostsItsOwnFormToTheDistributor)
{
    LoopbackServer distributor(ok_answer(R"({"kami":"CODE4\r"})"));
    Settings settings = default_settings();
    settings.distributor_url = distributor.base_url() + "/distributor";
    apply_client_settings(settings);

    run(fetch_button);

    const std::string request = distributor.last_request();
    EXPECT_EQ(request.rfind("POST /distributor ", 0), 0u) << request;
    EXPECT_TRUE(request.ends_with("\r\n\r\nxz=7")) << request;
    EXPECT_EQ(window.texts[code_box], "CODE4");
    EXPECT_EQ(window.texts[result_box], "* 获取权限码成功：CODE4\r\n");  // the code as put
    EXPECT_TRUE(window.disabled.contains(fetch_button));
}

}  // namespace
