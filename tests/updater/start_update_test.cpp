// The updater window's created handler: refusal without an argument, the first
// argument as target_name, the first texts, and exactly one worker.

#include <gtest/gtest.h>

#include <functional>

#include "tests/updater/recording_update_window.h"
#include "updater/start_update.h"
#include "updater/update_state.h"

namespace {

// Workers are collected here and never run, so the tests can count them without any request being
// made.
std::vector<std::function<void()>> started_workers;
void record_worker(std::function<void()> work) { started_workers.push_back(std::move(work)); }

// Values of their own, so that finding them in the updater's globals shows they came from these
// settings. start_update receives the function itself, not its result.
Settings test_settings()
{
    Settings settings = default_settings();
    settings.app_init_url = "http://127.0.21.9:9/api/app/appinit/";
    settings.app_key = "abcdefghijklmnopqrstuvwxy";
    settings.update_public_key = "public-key-text";
    return settings;
}

class StartUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list and target_name are globals that outlive a test. The marker value lets a test
        // see whether target_name was written at all.
        started_workers.clear();
        target_name = "unchanged";
    }
    RecordingUpdateWindow window;
};

TEST_F(StartUpdateTest, RefusesWithoutAnArgumentAndStartsNothing)
{
    // The command line holds the quoted program path and a trailing blank, which does not count as
    // an argument. The message box is the sole sign: no label, no caption, no worker.
    EXPECT_FALSE(start_update(window, "\"/opt/app/update\" ", test_settings, record_worker));
    EXPECT_EQ(window.messages(), std::vector<std::string>{"下载参数不完整，请不要直接运行本软件"});
    EXPECT_TRUE(started_workers.empty());
    EXPECT_TRUE(window.labels().empty());
    EXPECT_TRUE(window.captions().empty());
    EXPECT_EQ(target_name, "unchanged");
}

struct ArgumentCase {
    const char* name;
    const char* command_line;
    const char* target;
};

void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }

class StartUpdateArguments : public StartUpdateTest, public ::testing::WithParamInterface<ArgumentCase> {};

// When start_update returns, the globals are already filled and the first texts shown, although
// the recorded worker has not run. A worker can therefore rely on them from its start.
TEST_P(StartUpdateArguments, TakesTheFirstArgumentShowsTheWaitingTextAndStartsOneWorker)
{
    EXPECT_TRUE(start_update(window, GetParam().command_line, test_settings, record_worker));
    EXPECT_EQ(target_name, GetParam().target);
    EXPECT_EQ(app_init_url, "http://127.0.21.9:9/api/app/appinit/");
    EXPECT_EQ(app_key, "abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(update_public_key, "public-key-text");
    EXPECT_EQ(window.labels(), std::vector<std::string>{"正在获取，请稍等"});
    EXPECT_EQ(window.captions(), std::vector<std::string>{"正在更新..."});
    EXPECT_TRUE(window.messages().empty());
    EXPECT_EQ(started_workers.size(), 1u);
}

// Quotes hold an argument with blanks together and are stripped; further arguments are ignored. An
// empty quoted argument still counts as one: it passes here as an empty target_name, and the name
// is judged later, when the worker runs.
INSTANTIATE_TEST_SUITE_P(CommandLines, StartUpdateArguments,
                         ::testing::Values(ArgumentCase{"one", "\"/opt/app/update\" marvoli", "marvoli"},
                                           ArgumentCase{"three", "\"/opt/app/update\" first second third", "first"},
                                           ArgumentCase{"quoted_with_spaces", "\"/opt/app/update\" \"new client\" x",
                                                        "new client"},
                                           ArgumentCase{"empty_quoted", "\"/opt/app/update\" \"\"", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
