// The update worker against the real marvoli-sim, with the settings the
// simulator writes: its signed update file installs, and the same file with a
// key the simulator did not sign with does not.

#include <gtest/gtest.h>

#include <sstream>

#include "common/settings/settings.h"
#include "tests/sim/sim_harness.h"
#include "tests/updater/recording_update_window.h"
#include "tests/updater/update_test_support.h"
#include "updater/run_update.h"
#include "updater/update_state.h"

namespace {

class RunUpdateWithSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        new_program = passing_build(512 * 1024, 7);
        write_whole_file(scratch.path() + "/new-build", new_program);
        const std::string conf = scratch.path() + "/marvoli.conf";
        ASSERT_TRUE(sim.start(sim_args("127.0.21.2", state.path(),
                                       {"--update-file", scratch.path() + "/new-build", "--version", "2.03",
                                        "--write-conf", conf, "--request-log", "none"})))
            << sim.stderr_text();
        std::ostringstream diagnostics;
        const Settings settings = load_settings_from(conf, diagnostics);
        EXPECT_EQ(diagnostics.str(), "");
        app_init_url = settings.app_init_url;
        app_key = settings.app_key;
        update_public_key = settings.update_public_key;
        run_directory = folder.path();
        target_name = "marvoli";
        write_whole_file(folder.path() + "/marvoli", "old", 0755);
    }

    // Members are destroyed in reverse order, so sim goes before the folders it works with.
    ScratchFolder scratch, folder;
    ScratchFolder state;
    SimProcess sim;
    RecordingUpdateWindow window;
    std::string new_program;
};

TEST_F(RunUpdateWithSim, SignedUpdateFileInstallsWithTheWrittenKey)
{
    // Without a public key the worker installs a file unchecked, and the test would then pass
    // without proving anything about signatures.
    ASSERT_EQ(update_public_key.size(), 44u) << "the conf carries no public key";
    run_update(window);
    EXPECT_TRUE(window.messages().empty());
    EXPECT_EQ(window.questions(), std::vector<std::string>{"更新成功！是否现在打开新版软件？"});
    EXPECT_TRUE(read_whole_file(folder.path() + "/marvoli") == new_program);
}

TEST_F(RunUpdateWithSim, KeyOfAnotherPublisherRefusesTheFile)
{
    update_public_key = new_signing_key().public_key_base64;
    run_update(window);
    EXPECT_EQ(window.messages(), std::vector<std::string>{"更新失败！新版软件没有有效的签名声明，已保留原来的软件。"});
    EXPECT_EQ(read_whole_file(folder.path() + "/marvoli"), "old");
}

}  // namespace
