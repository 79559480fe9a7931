// The window's handlers against a recording window: page switching, mode and
// region choice, the echo lines and where they go.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>

#include "client/client_state.h"
#include "client/window/regions.h"
#include "client/window/window_events.h"
#include "tests/client/recording_window.h"

namespace {

// Mode and regions are globals shared by all windows, so they are cleared both before and after
// each test.
class WindowEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        release_client_state();
        current_mode = "preset";  // distinguishable from every real mode and from empty
    }
    void TearDown() override { release_client_state(); }

    RecordingWindow window;
};

// One event and the whole state expected after it. Fields left empty are checked too: they say
// that nothing of that kind may happen.
struct EventCase {
    const char* name;
    Control control;
    std::optional<int> chosen;  // for combo boxes: the item picked before the event
    std::optional<Page> page;   // page shown, if any
    std::string mode;           // current_mode afterwards
    std::vector<RecordingWindow::Append> appends;
    std::string panda;  // panda_region afterwards
    std::string piggy;  // piggy_region afterwards
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const EventCase& c, std::ostream* out) { *out << c.name; }

// In the mode column "" means that the event cleared the mode, while "preset" means that it left
// the fixture's value alone. Of the page buttons, only the three services' clear it.
std::vector<EventCase> event_cases()
{
    using C = Control;
    const C panda_box = C::编辑框_返回数据_熊猫, star_box = C::编辑框_返回数据_星星,
            piggy_box = C::编辑框_返回数据_小猪;
    // In the region rows the number is the item's index and the code follows from it: 0 gives
    // "-11", 1 gives "-1", and from 2 on it is the index less one, so 24 gives "23" and 30 gives
    // "29".
    return {
        {"panda_button", C::按钮_熊猫清粉, {}, Page::panda, "", {}, "", ""},
        {"star_button", C::按钮_星星清粉, {}, Page::star, "", {}, "", ""},
        {"piggy_button", C::按钮_小猪清粉, {}, Page::piggy, "", {}, "", ""},
        {"help_button_keeps_mode", C::按钮_使用帮助, {}, Page::help, "preset", {}, "", ""},
        {"log_button_keeps_mode", C::按钮_更新记录, {}, Page::update_log, "preset", {}, "", ""},
        {"panda_detect",
         C::单选框_检测不删除模式_熊猫,
         {},
         {},
         "0",
         {{panda_box, "* 选择模式：检测不删除模式\r\n"}},
         "",
         ""},
        {"panda_delete",
         C::单选框_检测并删除模式_熊猫,
         {},
         {},
         "1",
         {{panda_box, "* 选择模式：检测并删除模式\r\n"}},
         "",
         ""},
        {"panda_blocked",
         C::单选框_检测屏蔽模式_熊猫,
         {},
         {},
         "2",
         {{panda_box, "* 选择模式：检测屏蔽模式\r\n"}},
         "",
         ""},
        {"star_detect",
         C::单选框_检测不删除模式_星星,
         {},
         {},
         "0",
         {{star_box, "* 选择模式：检测不删除模式\r\n"}},
         "",
         ""},
        {"star_delete",
         C::单选框_检测并删除模式_星星,
         {},
         {},
         "1",
         {{star_box, "* 选择模式：检测并删除模式\r\n"}},
         "",
         ""},
        {"star_blocked",
         C::单选框_检测屏蔽模式_星星,
         {},
         {},
         "2",
         {{star_box, "* 选择模式：检测屏蔽模式\r\n"}},
         "",
         ""},
        {"piggy_detect",
         C::单选框_检测不删除模式_小猪,
         {},
         {},
         "0",
         {{piggy_box, "* 选择模式：检测不删除模式\r\n"}},
         "",
         ""},
        {"piggy_delete",
         C::单选框_检测并删除模式_小猪,
         {},
         {},
         "1",
         {{piggy_box, "* 选择模式：检测并删除模式\r\n"}},
         "",
         ""},
        {"piggy_blocked",
         C::单选框_检测屏蔽模式_小猪,
         {},
         {},
         "2",
         {{piggy_box, "* 选择模式：检测屏蔽模式\r\n"}},
         "",
         ""},
        {"panda_region_prompt",
         C::组合框_地区_熊猫,
         0,
         {},
         "preset",
         {{panda_box, "* 选择地区：请选择省份\r\n"}},
         "-11",
         ""},
        {"panda_region_nationwide",
         C::组合框_地区_熊猫,
         1,
         {},
         "preset",
         {{panda_box, "* 选择地区：全国\r\n"}},
         "-1",
         ""},
        {"panda_region_tibet", C::组合框_地区_熊猫, 30, {}, "preset", {{panda_box, "* 选择地区：西藏\r\n"}}, "29", ""},
        {"piggy_region_hebei", C::组合框_地区_小猪, 2, {}, "preset", {{piggy_box, "* 选择地区：河北\r\n"}}, "", "1"},
        {"piggy_region_heilongjiang",
         C::组合框_地区_小猪,
         24,
         {},
         "preset",
         {{piggy_box, "* 选择地区：黑龙江\r\n"}},
         "",
         "23"},
        {"panda_query_does_nothing", C::按钮_查询权限码_熊猫, {}, {}, "preset", {}, "", ""},
    };
}

// Adds the table's rows to the same fixture, so each row runs with a new window and with the mode
// preset.
class EventTableTest : public WindowEventsTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventTableTest, HandlerHasItsEffectAndNoOther)
{
    const EventCase& c = GetParam();
    // Done before the copy of the texts is taken, so that whatever the picking itself changes
    // isn't counted as an effect of the handler.
    if (c.chosen) window.choose(c.control, *c.chosen);
    const auto texts_before = window.texts;

    on_control_event(window, c.control);

    EXPECT_EQ(current_mode, c.mode);
    EXPECT_EQ(panda_region, c.panda);
    EXPECT_EQ(piggy_region, c.piggy);
    EXPECT_EQ(window.appends, c.appends);
    const std::vector<Page> expected_pages = c.page ? std::vector<Page>{*c.page} : std::vector<Page>{};
    EXPECT_EQ(window.pages, expected_pages);
    EXPECT_TRUE(window.messages.empty());
    // A page comes up with its own picture: no page has a QR code yet.
    const std::vector<Bytes> expected_pictures =
        c.page ? std::vector<Bytes>{RecordingWindow::start_picture} : std::vector<Bytes>{};
    EXPECT_EQ(window.pictures, expected_pictures);
    EXPECT_TRUE(window.disabled.empty());
    // The rows with an empty mode are the service buttons, which uncheck radio buttons; that has a
    // test of its own below. No other event may touch a check mark, and that includes choosing a
    // mode.
    if (c.mode != "") EXPECT_TRUE(window.checked.empty());
    // Only the page's own result box changed, and only by the echo line.
    for (const auto& [control, before] : texts_before) {
        // Starts from the old text and adds only the lines meant for this control, so a control
        // without a line must be unchanged, and a result box must keep what it held.
        std::string expected = before;
        for (const auto& append : c.appends)
            if (append.control == control) expected += append.text;
        EXPECT_EQ(window.texts[control], expected) << control_name(control);
    }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(EveryRow, EventTableTest, ::testing::ValuesIn(event_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// An event isn't skipped because the choice is the same as before: each one adds its line, and the
// box gathers them without replacing the earlier text.
TEST_F(WindowEventsTest, SameChoiceTwiceEchoesTwice)
{
    window.choose(Control::组合框_地区_小猪, 5);
    on_control_event(window, Control::组合框_地区_小猪);
    on_control_event(window, Control::组合框_地区_小猪);
    on_control_event(window, Control::单选框_检测屏蔽模式_星星);
    on_control_event(window, Control::单选框_检测屏蔽模式_星星);

    const std::vector<RecordingWindow::Append> expected{
        {Control::编辑框_返回数据_小猪, "* 选择地区：江苏\r\n"},
        {Control::编辑框_返回数据_小猪, "* 选择地区：江苏\r\n"},
        {Control::编辑框_返回数据_星星, "* 选择模式：检测屏蔽模式\r\n"},
        {Control::编辑框_返回数据_星星, "* 选择模式：检测屏蔽模式\r\n"},
    };
    EXPECT_EQ(window.appends, expected);
    EXPECT_EQ(window.texts[Control::编辑框_返回数据_小猪], "* 选择地区：江苏\r\n* 选择地区：江苏\r\n");
}

// The help button comes in between to show that leaving a service page doesn't drop the mode. Only
// the next service button does.
TEST_F(WindowEventsTest, ModeIsSharedUntilAServiceButtonClearsIt)
{
    on_control_event(window, Control::单选框_检测并删除模式_熊猫);
    on_control_event(window, Control::按钮_使用帮助);
    EXPECT_EQ(current_mode, "1");  // still the Panda page's choice, valid for Star and Piggy too
    on_control_event(window, Control::按钮_星星清粉);
    EXPECT_EQ(current_mode, "");
}

TEST_F(WindowEventsTest, AServiceButtonUnchecksTheRadiosOfItsPageOnly)
{
    using C = Control;
    const struct {
        Control button;
        std::array<Control, 3> radios;
    } cases[] = {
        {C::按钮_熊猫清粉, {C::单选框_检测不删除模式_熊猫, C::单选框_检测并删除模式_熊猫, C::单选框_检测屏蔽模式_熊猫}},
        {C::按钮_星星清粉, {C::单选框_检测不删除模式_星星, C::单选框_检测并删除模式_星星, C::单选框_检测屏蔽模式_星星}},
        {C::按钮_小猪清粉, {C::单选框_检测不删除模式_小猪, C::单选框_检测并删除模式_小猪, C::单选框_检测屏蔽模式_小猪}},
    };
    for (const auto& c : cases) {
        // A new window for each button, so its record of check marks starts empty and holds the
        // effects of this button alone.
        RecordingWindow fresh;
        // Chooses a mode first, so that the service button has something to clear.
        on_control_event(fresh, c.radios[1]);
        on_control_event(fresh, c.button);
        // The maps must be equal as a whole: all three radios of the page are set to unchecked,
        // not just the chosen one, and an entry for another page's radio would fail the test.
        const std::map<Control, bool> expected{{c.radios[0], false}, {c.radios[1], false}, {c.radios[2], false}};
        EXPECT_EQ(fresh.checked, expected) << control_name(c.button);
        EXPECT_EQ(current_mode, "");
    }
}

// Both lists are used before either region is checked, so a handler that wrote to the other page's
// region would show up: index 11 gives "10" for Panda and 16 gives "15" for Piggy.
TEST_F(WindowEventsTest, RegionsAreKeptPerPage)
{
    window.choose(Control::组合框_地区_熊猫, 11);
    on_control_event(window, Control::组合框_地区_熊猫);
    window.choose(Control::组合框_地区_小猪, 16);
    on_control_event(window, Control::组合框_地区_小猪);
    on_control_event(window, Control::按钮_熊猫清粉);  // left buttons leave regions alone
    EXPECT_EQ(panda_region, "10");
    EXPECT_EQ(piggy_region, "15");
}

TEST_F(WindowEventsTest, ChoiceOutsideTheListLeavesTheRegion)
{
    window.choose(Control::组合框_地区_熊猫, 3);
    on_control_event(window, Control::组合框_地区_熊猫);
    // An index of -1 has no region code; region_code() gives empty text for it. The handler must
    // not store that, so the "2" from index 3 stays.
    window.choose(Control::组合框_地区_熊猫, -1);
    on_control_event(window, Control::组合框_地区_熊猫);
    EXPECT_EQ(panda_region, "2");
}

// The list has 31 items, so the valid indexes run from 0 to 30. The first two have codes of their
// own and the rest count up from "1".
TEST(RegionCodes, EveryIndexMapsToItsCode)
{
    ASSERT_EQ(region_items().size(), 31u);
    EXPECT_EQ(region_code(0), "-11");
    EXPECT_EQ(region_code(1), "-1");
    for (int index = 2; index <= 30; ++index) EXPECT_EQ(region_code(index), std::to_string(index - 1));
    // One past the end and one before the start both give empty text, which callers can tell from
    // every real code.
    EXPECT_EQ(region_code(31), "");
    EXPECT_EQ(region_code(-1), "");
    EXPECT_EQ(region_items()[0], "请选择省份");
    EXPECT_EQ(region_items()[30], "西藏");
}

// Nothing listens there: the app-init call gets no answer and the creation goes on.
std::string custom_app_init_url() { return "http://127.0.20.9:9/api/app/appinit/"; }

TEST(WindowCreation, SetsVersionSettingsAndCaption)
{
    // This test doesn't use the fixture, so it clears the globals itself.
    release_client_state();
    RecordingWindow window;
    // The settings come from a function that the creation step calls, so the test can supply its
    // own in place of a settings file.
    on_window_created(window, [] {
        Settings settings = default_settings();
        settings.app_init_url = custom_app_init_url();
        settings.app_key = "abcdefghijklmnopqrstuvwxy";
        return settings;
    });
    EXPECT_EQ(app_version, "2.02");
    EXPECT_EQ(app_init_url, custom_app_init_url());
    EXPECT_EQ(app_key, "abcdefghijklmnopqrstuvwxy");
    // The caption ends with the version, so it also shows that the version was set before the
    // caption was made.
    EXPECT_EQ(window.caption(), "Marvoli - Pellik - 仅供学习交流 v2.02");

    // The fixtures rely on this call to separate their tests, so it is checked here that it really
    // empties the version, the key and the settings.
    release_client_state();
    EXPECT_TRUE(app_version.empty());
    EXPECT_TRUE(app_key.empty());
    EXPECT_TRUE(client_settings.app_init_url.empty());
}

}  // namespace
