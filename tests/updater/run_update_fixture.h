#pragma once
// The update worker's test bench: a loopback app-init endpoint and update file,
// a recording window, and a run directory holding an old client. After every
// failure the old client must be there byte for byte, and nothing else.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/updater/recording_update_window.h"
#include "tests/updater/update_server.h"
#include "tests/updater/update_test_support.h"
#include "updater/update_state.h"

inline constexpr const char* test_key = "updaterkeyfortheworker123";
// When started it writes what MARVOLI_SKIP_UPDATE held into "started" beside itself.
inline constexpr const char* old_program =
    "#!/bin/sh\nprintf 'old client:%s' \"${MARVOLI_SKIP_UPDATE-unset}\" > \"$(dirname \"$0\")/started\"\n";
inline const std::string notice_utf8 = "\xe6\x96\xb0\xe7\x89\x88\xe8\xaf\xb4\xe6\x98\x8e";  // 新版说明 in UTF-8
inline const std::string notice_gbk = "新版说明";                                           // the same in GBK
inline const std::string update_failed = "更新失败！请联系管理员";
inline const std::string restart_question = "是否打开原来的软件？（本次不再检查更新）";
inline const std::string success_question = "更新成功！是否现在打开新版软件？";

// The JSON text of an app-init answer whose data holds `members`.
inline std::string answer_with(const std::string& members)
{
    return R"({"code":1,"msg":"ok","data":{)" + members + "}}";
}

inline std::string member(const std::string& name, const std::string& value)
{
    return "\"" + name + "\":\"" + value + "\"";
}

class RunUpdateTest : public ::testing::Test {
protected:
    explicit RunUpdateTest(const char* server_address = "127.0.21.1") : server(server_address) {}

    void SetUp() override
    {
        ASSERT_GT(server.base_url().size(), std::string("http://").size());
        app_init_url = server.app_init_url();
        app_key = test_key;
        update_public_key.clear();
        run_directory = folder.path();
        target_name = "marvoli";
        write_whole_file(target(), old_program, 0755);
        new_program = passing_build(3 * 1024 * 1024 + 17, 1);
        update_cancelled.store(false);
        update_settled.store(false);
    }
    void TearDown() override
    {
        progress_enabled = false;
        progress_target = nullptr;
    }

    std::string target() const { return folder.path() + "/marvoli"; }
    // An answer that offers `url` (the server's file by default) with the notice and the extra members.
    void offer_url(const std::string& url, const std::string& extra = "")
    {
        server.set_app_init_answer(answer_with(member("version", "2.03") + "," + member("name", "marvoli") + "," +
                                               member("notice", notice_utf8) + "," + member("updateurl", url) + extra));
    }
    // An answer that offers new_program, served as `serving`.
    void offer(FileServing serving, const std::string& extra = "")
    {
        server.set_file(new_program, serving);
        offer_url(server.file_url(), extra);
    }

    // The new program in place and, until it has come up, the replaced one
    // kept byte for byte beside it with the note that the update is pending.
    void expect_success(std::optional<std::string> replaced = old_program)
    {
        EXPECT_TRUE(window.messages().empty());
        EXPECT_EQ(window.questions(), std::vector<std::string>{success_question});
        EXPECT_EQ(window.ended(), 1);
        EXPECT_TRUE(read_whole_file(target()) == new_program) << "the new program is not in place";
        if (replaced) {
            EXPECT_EQ(folder.entries(),
                      (std::vector<std::string>{"marvoli", "marvoli-previous", "marvoli-update-pending"}));
            EXPECT_EQ(read_whole_file(folder.path() + "/marvoli-previous"), *replaced);
        } else {
            EXPECT_EQ(folder.entries(), (std::vector<std::string>{"marvoli", "marvoli-update-pending"}));
        }
    }

    // The old client byte for byte, nothing else in the folder, the failure in
    // its box and in the caption, and the offer to start the old client.
    void expect_failure_with_old_file_intact(const std::string& label = notice_gbk)
    {
        EXPECT_EQ(window.messages(), std::vector<std::string>{update_failed});
        EXPECT_EQ(window.questions(), std::vector<std::string>{restart_question});
        EXPECT_EQ(window.ended(), 0);
        EXPECT_EQ(window.labels(), std::vector<std::string>{label});
        EXPECT_FALSE(window.captions().empty() || window.captions().back() != update_failed);
        EXPECT_EQ(read_whole_file(target()), old_program);
        EXPECT_EQ(file_mode(target()), 0755u);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"marvoli"});
    }

    UpdateServer server;
    ScratchFolder folder;
    RecordingUpdateWindow window;
    std::string new_program;
};
