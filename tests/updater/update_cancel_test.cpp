// The user's say in an update: cancelling mid-download keeps the old client
// byte for byte and offers it (run without the update check), and a target
// that is still running is waited for, with a line that says so, before
// anything is downloaded.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/updater/run_update_fixture.h"
#include "updater/run_update.h"
#include "updater/staged_download.h"
#include "updater/update_state.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

const std::string cancel_question = "已取消更新。是否打开原来的软件？（本次不再检查更新）";
const std::string in_use = "程序仍在运行，请先关闭它";

// Waits for what the recording window shows; false after a minute.
template <typename Condition>
bool shows(Condition condition)
{
    for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

bool contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class UpdateCancel : public RunUpdateTest {
protected:
    UpdateCancel() : RunUpdateTest("127.0.21.7") {}
    void TearDown() override
    {
        if (running_target > 0) stop_target();
        server.release_held();
        wait_for_abandoned_download();
        update_cancelled.store(false);
        update_settled.store(false);
        RunUpdateTest::TearDown();
    }

    // Puts a real program in place of the old client and runs it (a script's
    // process runs its interpreter, not the script).
    void run_the_target()
    {
        std::filesystem::remove(target());
        std::filesystem::copy_file("/bin/sleep", target());
        old_target = read_whole_file(target());
        std::string program = target(), seconds = "300";
        char* argv[] = {program.data(), seconds.data(), nullptr};
        ASSERT_EQ(::posix_spawn(&running_target, program.c_str(), nullptr, nullptr, argv, environ), 0);
    }
    void stop_target()
    {
        ::kill(running_target, SIGKILL);
        ::waitpid(running_target, nullptr, 0);
        running_target = -1;
    }

    // What the folder must hold once the abandoned download has ended.
    void expect_cancelled_with(const std::string& old_bytes)
    {
        EXPECT_EQ(window.questions(), std::vector<std::string>{cancel_question});
        EXPECT_TRUE(window.messages().empty());
        EXPECT_EQ(window.ended(), 1);
        EXPECT_EQ(window.captions().back(), "已取消更新");
        server.release_held();
        wait_for_abandoned_download();
        EXPECT_TRUE(read_whole_file(target()) == old_bytes) << "the old client changed";
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"marvoli"});
    }

    pid_t running_target = -1;
    std::string old_target;
};

TEST_F(UpdateCancel, MidDownloadKeepsTheOldClientAndOffersItWithoutTheUpdateCheck)
{
    offer(FileServing::held_halfway);
    window.answer_questions(true);
    std::thread worker([this] { run_update(window); });
    ASSERT_TRUE(server.wait_until_held(60)) << "the download never got halfway";
    request_update_cancel();
    worker.join();  // returns although the server still holds the download

    // The old client ran, told to skip the update check once.
    ASSERT_TRUE(shows([&] { return std::filesystem::exists(folder.path() + "/started"); }));
    EXPECT_EQ(read_whole_file(folder.path() + "/started"), "old client:1");
    std::filesystem::remove(folder.path() + "/started");
    expect_cancelled_with(old_program);
    EXPECT_TRUE(update_settled.load());
}

// The cancel stops the transfer itself: a download the server holds ends
// soon after, by the cancel, not by its stall bound or its deadline.
TEST_F(UpdateCancel, MidDownloadTheTransferStopsWhileTheServerStillHoldsIt)
{
    offer(FileServing::held_halfway);
    std::thread worker([this] { run_update(window); });
    ASSERT_TRUE(server.wait_until_held(60)) << "the download never got halfway";
    request_update_cancel();
    worker.join();
    wait_for_abandoned_download();  // the server has not let go of it
    EXPECT_EQ(download_status.load(), download_stopped) << "the download was not stopped by the cancel";
    expect_cancelled_with(old_program);
}

TEST_F(UpdateCancel, BeforeTheDownloadNothingIsFetched)
{
    offer(FileServing::whole);
    request_update_cancel();
    run_update(window);
    expect_cancelled_with(old_program);
}

TEST(InstallLatchRule, WhicheverComesFirstHolds)
{
    InstallLatch latch;
    EXPECT_TRUE(latch.claim_install());
    EXPECT_FALSE(latch.cancel()) << "a file going in place cannot be cancelled";
    EXPECT_FALSE(latch.is_cancelled());
    latch.reset();
    EXPECT_TRUE(latch.cancel());
    EXPECT_TRUE(latch.cancel());
    EXPECT_FALSE(latch.claim_install()) << "a cancelled update installs nothing";
    EXPECT_TRUE(latch.is_cancelled());
}

TEST_F(UpdateCancel, RunningTargetIsWaitedForWithALineAndTheUpdateGoesOnWhenItEnds)
{
    run_the_target();
    offer(FileServing::whole);
    std::thread worker([this] { run_update(window); });
    ASSERT_TRUE(shows([&] { return contains(window.captions(), in_use); })) << "no word that the program runs";
    EXPECT_TRUE(read_whole_file(target()) == old_target) << "written while it ran";
    EXPECT_TRUE(window.positions().empty()) << "the download started while the program ran";

    stop_target();
    worker.join();
    expect_success(old_target);
    EXPECT_EQ(window.captions().back(), "正在更新...");
    EXPECT_EQ(window.labels().back(), notice_gbk);
    EXPECT_TRUE(contains(window.labels(), in_use + "（关闭后将自动继续更新）"));
}

TEST_F(UpdateCancel, WhileTheTargetRunsCancelKeepsIt)
{
    run_the_target();
    offer(FileServing::whole);
    std::thread worker([this] { run_update(window); });
    ASSERT_TRUE(shows([&] { return contains(window.captions(), in_use); }));
    request_update_cancel();
    worker.join();
    expect_cancelled_with(old_target);
}

}  // namespace
