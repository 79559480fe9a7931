// After an update has ended the updater offers to start the client: after a
// failure the old one (or the usual client beside it) with the update skipped
// for that run, after a success the new one, which is undone when it does not
// come up.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/updater/run_update_fixture.h"
#include "updater/run_update.h"

namespace {

// Runs whole updates and then looks at which client, if any, was started and with what setting.
// The evidence is a file: the started client writes its name and the skip variable's value into
// "started", and started_client polls for it, since another process does the writing and may
// finish after run_update returns. Each test changes names, programs or answers first, then calls
// offer and run_update, and only then reads what the window recorded. SetUp has the restart
// question answered with yes; the test of a declined offer overrides that.
class ClientRestart : public RunUpdateTest {
protected:
    void SetUp() override
    {
        // The skip variable is cleared after the base set-up, because a value inherited from the
        // surrounding environment would reach the new client and spoil the "unset" expected after
        // a success.
        RunUpdateTest::SetUp();
        ::unsetenv("MARVOLI_SKIP_UPDATE");
        window.answer_questions(true);
    }

    // What the started client wrote into "started"; empty when none ran within the wait.
    std::string started_client(std::chrono::seconds wait = std::chrono::seconds(20))
    {
        const std::string path = folder.path() + "/started";
        for (auto deadline = std::chrono::steady_clock::now() + wait; std::chrono::steady_clock::now() < deadline;) {
            const std::string text = std::filesystem::exists(path) ? read_whole_file(path) : "";
            // The file can exist while still empty, as the shell creates it before printf writes,
            // so empty text means keep waiting.
            if (!text.empty()) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }
};

TEST_F(ClientRestart, AfterAFailureTheOldClientRunsWithTheUpdateSkipped)
{
    offer(FileServing::cut_halfway);
    run_update(window);
    EXPECT_EQ(window.messages(), std::vector<std::string>{update_failed});
    EXPECT_EQ(window.questions(), std::vector<std::string>{restart_question});
    EXPECT_EQ(started_client(), "old client:1");
    EXPECT_EQ(window.ended(), 1);
    EXPECT_EQ(std::getenv("MARVOLI_SKIP_UPDATE"), nullptr) << "the variable leaked into the updater itself";
    EXPECT_EQ(read_whole_file(target()), old_program);
}

TEST_F(ClientRestart, TheOldClientIsToldWhyTheUpdateWasNotInstalled)
{
    write_whole_file(target(), "#!/bin/sh\nprintf '%s' \"$MARVOLI_UPDATE_OUTCOME\" > \"$(dirname \"$0\")/started\"\n",
                     0755);
    new_program = read_whole_file(TRIAL_BUILD_FAILS_PATH);
    offer(FileServing::whole);
    run_update(window);
    EXPECT_EQ(started_client(), "上次更新未安装：更新失败！新版软件试运行失败（退出码 1），已保留原来的软件。");
}

TEST_F(ClientRestart, WhenTheNamedFileIsMissingTheUsualClientRuns)
{
    target_name = "新版";
    offer(FileServing::refused);
    run_update(window);
    EXPECT_EQ(started_client(), "old client:1");
    // The escaped bytes are the UTF-8 form of the name offered above: the refused download must
    // not leave a file under it.
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/\xe6\x96\xb0\xe7\x89\x88"));
}

TEST_F(ClientRestart, AfterARefusedNameTheUsualClientRuns)
{
    target_name = "../marvoli";
    // The file is served whole, so only the name with its step to the parent folder can make this
    // update fail.
    offer(FileServing::whole);
    run_update(window);
    EXPECT_EQ(started_client(), "old client:1");
    EXPECT_EQ(read_whole_file(target()), old_program);
}

TEST_F(ClientRestart, AfterASuccessTheNewClientComesUpAndTheUpdateIsKept)
{
    new_program = read_whole_file(NEW_CLIENT_COMES_UP_PATH);
    offer(FileServing::whole);
    run_update(window);
    EXPECT_EQ(window.questions(), std::vector<std::string>{success_question});
    EXPECT_TRUE(window.messages().empty());
    EXPECT_EQ(started_client(), "came up:1");
    EXPECT_EQ(window.ended(), 1);
    EXPECT_TRUE(read_whole_file(target()) == new_program);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"marvoli", "started"}));
}

TEST_F(ClientRestart, ANewClientThatCrashesBeforeItComesUpIsUndone)
{
    new_program = read_whole_file(NEW_CLIENT_CRASHES_PATH);
    offer(FileServing::whole);
    run_update(window);
    EXPECT_EQ(window.questions(), std::vector<std::string>{success_question});
    ASSERT_EQ(window.messages().size(), 1u);
    EXPECT_EQ(window.messages()[0].rfind("上次更新已撤销：新版软件未能正常打开就已崩溃", 0), 0u)
        << window.messages()[0];
    EXPECT_EQ(started_client(), "old client:1");
    EXPECT_EQ(read_whole_file(target()), old_program);
    EXPECT_EQ(file_mode(target()), 0755u);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"marvoli", "started"}));
    EXPECT_EQ(window.ended(), 1);
}

TEST_F(ClientRestart, DeclinedOfferStartsNothing)
{
    window.answer_questions(false);
    offer(FileServing::cut_halfway);
    run_update(window);
    EXPECT_EQ(window.ended(), 0);
    // That nothing started can only be shown by waiting the time out, hence one second instead of
    // twenty.
    EXPECT_EQ(started_client(std::chrono::seconds(1)), "");
}

TEST_F(ClientRestart, ClientThatCannotStartIsReportedAndTheWindowStays)
{
    // Mode 0644 leaves the old program in place but without execute permission, so starting it
    // fails.
    write_whole_file(target(), old_program, 0644);
    offer(FileServing::cut_halfway);
    run_update(window);
    EXPECT_EQ(window.messages(), (std::vector<std::string>{update_failed, "无法启动软件！请联系管理员"}));
    EXPECT_EQ(window.ended(), 0);
    EXPECT_EQ(read_whole_file(target()), old_program);
}

class UpdaterInAnotherCase : public ClientRestart, public ::testing::WithParamInterface<std::string> {};

// A name that is the updater's in other letters names the updater itself where
// the file system ignores case: it is refused, so neither the update nor the
// restart ever starts a second updater, even where a file of that spelling is there.
TEST_P(UpdaterInAnotherCase, IsNeverWrittenNorStarted)
{
    const std::string look_alike = folder.path() + "/" + GetParam();
    const std::string second_updater = "#!/bin/sh\nprintf 'second updater' > \"$(dirname \"$0\")/started\"\n";
    write_whole_file(look_alike, second_updater, 0755);
    target_name = GetParam();
    offer(FileServing::whole);
    run_update(window);
    EXPECT_EQ(started_client(), "old client:1");
    EXPECT_EQ(read_whole_file(look_alike), second_updater);
    EXPECT_EQ(server.app_init_requests(), 0);
}

INSTANTIATE_TEST_SUITE_P(Names, UpdaterInAnotherCase, ::testing::Values("UPDATE", "Update", "uPdAtE"),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
