// The rule for the name an update is saved under, and the updater refusing a
// name that breaks it before anything is asked for or written.

#include <gtest/gtest.h>

#include <filesystem>

#include "common/install/update_target.h"
#include "tests/updater/run_update_fixture.h"
#include "updater/run_update.h"

namespace {

struct StemCase {
    std::string stem;
    bool plain;
};

class UpdateStem : public ::testing::TestWithParam<StemCase> {};

TEST_P(UpdateStem, OnlyPlainFileNamesOfTheFolderPass)
{
    EXPECT_EQ(is_plain_update_stem(GetParam().stem), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(
    Names, UpdateStem,
    ::testing::Values(
        // A new client may come under a new name, Chinese and inner blanks included.
        StemCase{"marvoli", true}, StemCase{"新版", true}, StemCase{"new client", true}, StemCase{"新版 客户端", true},
        StemCase{" lead", true}, StemCase{"v2.03", true}, StemCase{"update2", true}, StemCase{"marvoli.conf.bak", true},
        StemCase{".hidden", true}, StemCase{"update.old", true},
        // Near the device names, but none of them.
        StemCase{"CONSOLE", true}, StemCase{"com10", true}, StemCase{"LPT", true}, StemCase{"nul_", true},
        StemCase{"auxiliary.txt", true}, StemCase{"a~b", true}, StemCase{"v~", true},
        // 0x81 0x5C and 0x81 0x7C are GBK characters: their trail bytes are no backslash or bar.
        StemCase{"\x81\x5c", true}, StemCase{"a\x81\x5c", true}, StemCase{"\x81\x7c", true},
        // Paths, the folder itself and parents.
        StemCase{"", false}, StemCase{".", false}, StemCase{"..", false}, StemCase{"../../escape_client", false},
        StemCase{"a..b", false}, StemCase{"sub/marvoli", false}, StemCase{"/tmp/x", false}, StemCase{"..\\x", false},
        StemCase{"a\\b", false}, StemCase{"c:x", false}, StemCase{"marvoli:", false},
        // A backslash after a byte that cannot lead a pair stands alone.
        StemCase{"\x80\\", false}, StemCase{"\xff\\", false},
        // Control bytes, the zero byte that would cut the name included.
        StemCase{"a\tb", false}, StemCase{"a\nb", false}, StemCase{"a\x7f", false},
        StemCase{std::string("marvoli\0/x", 10), false}, StemCase{"\x1b[31m", false},
        // The updater itself, the uninstaller and the settings file, in any letter case.
        StemCase{"update", false}, StemCase{"Update", false}, StemCase{"uPdAtE", false}, StemCase{"UPDATE", false},
        StemCase{"marvoli.conf", false}, StemCase{"MARVOLI.CONF", false}, StemCase{"Marvoli.Conf", false},
        StemCase{"uninstall", false}, StemCase{"Uninstall", false},
        // The previous client kept during an update, an undone one, the pending note and its
        // written copy, in any letter case; near names are free.
        StemCase{"marvoli-previous", false}, StemCase{"MARVOLI-Previous", false}, StemCase{"marvoli-undone", false},
        StemCase{"Marvoli-Undone", false}, StemCase{"marvoli-update-pending", false},
        StemCase{"MARVOLI-UPDATE-PENDING.new", false}, StemCase{"marvoli-previous2", true},
        StemCase{"marvoli-update", true},
        // A short alias of Windows may name any long name of the folder.
        StemCase{"UNINST~1", false}, StemCase{"marvol~2", false},
        // Windows devices: any case, with an extension, with trailing dots or blanks.
        StemCase{"COM1", false}, StemCase{"com9", false}, StemCase{"COM0", false}, StemCase{"LPT1", false},
        StemCase{"lpt0", false}, StemCase{"AUX", false}, StemCase{"aux", false}, StemCase{"nul.txt", false},
        StemCase{"NUL.tar.gz", false}, StemCase{"CON", false}, StemCase{"CON.", false}, StemCase{"CON ", false},
        StemCase{"con .txt", false}, StemCase{"Prn", false}, StemCase{"CONIN$", false}, StemCase{"conout$", false},
        StemCase{"com1.exe", false},
        // Names Windows would change: a trailing dot or blank is dropped.
        StemCase{"marvoli.", false}, StemCase{"new ", false}, StemCase{"新版.", false},
        // Bytes Windows forbids in a file name.
        StemCase{"a<b", false}, StemCase{"a>b", false}, StemCase{"a\"b", false}, StemCase{"\"new client\"", false},
        StemCase{"a|b", false}, StemCase{"a?b", false}, StemCase{"*", false},
        // No GBK text: a lone byte of 0x80 or above, a lead byte at the end, an undefined pair.
        StemCase{"a\x80", false}, StemCase{"\x80 b", false}, StemCase{"a\xff", false}, StemCase{"a\xb0", false},
        StemCase{"\xa2\xa0", false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

class RefusedName : public RunUpdateTest, public ::testing::WithParamInterface<std::string> {};

// The run directory is a folder inside the scratch folder, so that a write one
// level up would show.
TEST_P(RefusedName, WritesNothingAnywhereAndAsksForNothing)
{
    const std::string install = folder.path() + "/install";
    std::filesystem::create_directory(install);
    std::filesystem::rename(target(), install + "/marvoli");
    write_whole_file(install + "/marvoli.conf", "app_key = x\n");
    run_directory = install;
    target_name = GetParam();
    offer(FileServing::whole);

    run_update(window);

    EXPECT_EQ(server.app_init_requests(), 0);
    EXPECT_EQ(window.messages(), std::vector<std::string>{update_failed});
    EXPECT_EQ(window.labels(), std::vector<std::string>{update_failed});
    EXPECT_EQ(window.questions(), std::vector<std::string>{restart_question});
    EXPECT_EQ(window.ended(), 0);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"install"});
    EXPECT_EQ(read_whole_file(install + "/marvoli"), old_program);
    EXPECT_EQ(read_whole_file(install + "/marvoli.conf"), "app_key = x\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(install)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"marvoli", "marvoli.conf"}));
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedName,
                         ::testing::Values("../escape_client", "../../escape_client", "marvoli.conf", "update", "",
                                           "..", "sub/marvoli", "UPDATE", "Marvoli.Conf", "nul", "com1.txt", "marvoli.",
                                           "a*b"),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
