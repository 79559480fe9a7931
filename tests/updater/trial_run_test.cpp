// The updater tries a new client before it installs it: from a loopback
// server, builds that crash, hang, fail, are no program or are for another
// machine are refused with the old client byte for byte and nothing else left
// in its folder; the real client passes and is installed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/client/x_session.h"
#include "tests/updater/other_machine_build.h"
#include "tests/updater/run_update_fixture.h"
#include "updater/run_update.h"

namespace {

struct RefusedBuild {
    const char* name;
    std::string (*build)();
    std::string refusal;  // the start of the failure text
};

std::string refused(const std::string& reason) { return "更新失败！新版软件" + reason; }

const RefusedBuild refused_builds[] = {
    {"crashes", [] { return read_whole_file(TRIAL_BUILD_CRASHES_PATH); }, refused("试运行时崩溃（代码 4）")},
    {"hangs", [] { return read_whole_file(TRIAL_BUILD_HANGS_PATH); }, refused("试运行 10 秒未结束")},
    {"fails", [] { return read_whole_file(TRIAL_BUILD_FAILS_PATH); }, refused("试运行失败（退出码 1）")},
    {"not_a_program", [] { return std::string("this is a page of text, not a program\n"); }, refused("无法在本机运行")},
    {"other_machine", [] { return for_another_machine(read_whole_file(TRIAL_BUILD_PASSES_PATH)); },
     refused("无法在本机运行")},
    // The real client of a build that does not know the check mode would run
    // its normal start; a program that takes the switch for something else fails too.
    {"ignores_the_switch", [] { return std::string("#!/bin/sh\nexit 4\n"); }, refused("试运行失败（退出码 4）")},
};

class TrialRun : public RunUpdateTest, public ::testing::WithParamInterface<RefusedBuild> {
protected:
    TrialRun() : RunUpdateTest("127.0.21.9") {}
};

TEST_P(TrialRun, RefusesTheBuildAndKeepsTheOldClient)
{
    new_program = GetParam().build();
    offer(FileServing::whole, "," + member("sha256", sha256_hex(new_program)));
    run_update(window);

    ASSERT_EQ(window.messages().size(), 1u);
    const std::string shown = window.messages().front();
    EXPECT_TRUE(shown.starts_with(GetParam().refusal)) << shown;
    EXPECT_TRUE(shown.ends_with("已保留原来的软件。")) << shown;
    EXPECT_EQ(window.captions().back(), shown);
    EXPECT_EQ(window.questions(), std::vector<std::string>{restart_question});
    EXPECT_EQ(read_whole_file(target()), old_program);
    EXPECT_EQ(file_mode(target()), 0755u);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"marvoli"}) << "the staged build was left behind";
}

INSTANTIATE_TEST_SUITE_P(Builds, TrialRun, ::testing::ValuesIn(refused_builds),
                         [](const auto& info) { return std::string(info.param.name); });

// The real client, which reads its settings, loads its skin engine and builds
// its window in check mode, on a display of its own.
TEST_F(RunUpdateTest, TheRealClientPassesItsTrialAndIsInstalled)
{
    XSession x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", x.display().c_str(), 1);
    new_program = read_whole_file(MARVOLI_CLIENT_PATH);
    offer(FileServing::whole, "," + member("sha256", sha256_hex(new_program)));
    run_update(window);
    ::unsetenv("DISPLAY");
    expect_success();
}

}  // namespace
