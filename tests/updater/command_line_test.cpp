// The updater's command line: which first argument the created handler gets,
// for the command lines the shell builds and for ones typed by hand.

#include <gtest/gtest.h>

#ifdef _WIN32
// <windows.h> first: the shell's header builds on its types.
#include <windows.h>

#include <shellapi.h>
#endif

#include "common/install/update_target.h"
#include "platform/codepage/codepage.h"
#include "updater/command_line.h"

namespace {

struct SplitCase {
    const char* name;
    std::string line;
    std::vector<std::string> arguments;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, GivesTheArgumentsAfterTheProgramPath)
{
    EXPECT_EQ(command_line_arguments(GetParam().line), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineSplit,
    ::testing::Values(SplitCase{"no_argument", "\"C:\\my apps\\update.exe\"", {}},
                      SplitCase{"only_blanks_after_the_path", "\"C:\\my apps\\update.exe\"  \t ", {}},
                      SplitCase{"three_arguments", "\"C:\\app\\update.exe\" marvoli b c", {"marvoli", "b", "c"}},
                      SplitCase{"unquoted_path", "C:\\app\\update.exe marvoli", {"marvoli"}},
                      SplitCase{"quoted_with_spaces", "\"u.exe\" \"new client\" x", {"new client", "x"}},
                      SplitCase{"empty_quoted", "\"u.exe\" \"\"", {""}},
                      SplitCase{"quote_ends_unquoted_argument", "\"u.exe\" ab\"c d\"e", {"ab", "c d", "e"}},
                      SplitCase{"unclosed_quote_runs_to_the_end", "\"u.exe\" \"a b", {"a b"}},
                      SplitCase{"control_bytes_separate",
                                "\"u.exe\"\x01"
                                "a\x1f"
                                "b\r\nc",
                                {"a", "b", "c"}},
                      // A double-byte character whose second byte is a quote stays one character.
                      SplitCase{"double_byte_pairs", "\"u.exe\" \"\xb0\"x\" \xd0\xc2", {"\xb0\"x", "\xd0\xc2"}},
                      SplitCase{"lone_lead_byte_at_the_end", "\"u.exe\" a\xb0", {"a\xb0"}},
                      SplitCase{"path_quote_never_closed", "\"u.exe marvoli", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RebuildCase {
    const char* name;
    std::vector<const char*> argv;
    std::vector<std::string> arguments;
};

void PrintTo(const RebuildCase& c, std::ostream* out) { *out << c.name; }

class RebuiltCommandLine : public ::testing::TestWithParam<RebuildCase> {};

// What the shell layer passes (one parameter text) splits as it would on the
// platform the updater was made for.
TEST_P(RebuiltCommandLine, SplitsLikeTheShellsOwn)
{
    const auto& argv = GetParam().argv;
    EXPECT_EQ(command_line_arguments(rebuilt_command_line(static_cast<int>(argv.size()), argv.data())),
              GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Argv, RebuiltCommandLine,
    ::testing::Values(RebuildCase{"no_parameter", {"/opt/app/update"}, {}},
                      RebuildCase{"empty_parameter", {"/opt/app/update", ""}, {}},
                      RebuildCase{"name", {"/opt/app/update", "marvoli"}, {"marvoli"}},
                      // Only the first argument is used: the name arrives cut at its space.
                      RebuildCase{"name_with_a_space_is_cut", {"/opt/app/update", "new client"}, {"new", "client"}},
                      RebuildCase{"quoted_name_keeps_its_space", {"/opt/app/update", "\"new client\""}, {"new client"}},
                      RebuildCase{"path_with_spaces_and_quote", {"/my apps/up\"date", "marvoli"}, {"marvoli"}},
                      RebuildCase{"several_arguments", {"update", "a", "b", "c"}, {"a", "b", "c"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The client's parameter text for a plain name, on the command line the
// Windows shell builds and on the one the updater rebuilds from its argument
// elsewhere, splits back into exactly that name.
class HandedOverName : public ::testing::TestWithParam<std::string> {};

#ifdef _WIN32
std::wstring wide(const std::string& gbk)
{
    const std::u16string units = codepage_to_utf16(gbk, codepage_gbk).value_or(u"");
    return std::wstring(units.begin(), units.end());
}
#endif

TEST_P(HandedOverName, ArrivesWholeAsTheFirstArgument)
{
    const std::string& stem = GetParam();
    ASSERT_TRUE(is_plain_update_stem(stem));
    const std::string parameter = update_name_parameter(stem);
    EXPECT_EQ(command_line_arguments("\"C:\\my apps\\update.exe\" " + parameter), std::vector<std::string>{stem});
    const char* argv[] = {"/opt/my apps/update", parameter.c_str()};
    EXPECT_EQ(command_line_arguments(rebuilt_command_line(2, argv)), std::vector<std::string>{stem});
#ifdef _WIN32
    // The platform's own splitting agrees, on the UTF-16 line the shell builds.
    const std::wstring line = L"\"C:\\my apps\\update.exe\" " + wide(parameter);
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(arguments, nullptr);
    EXPECT_EQ(count, 2);
    if (count == 2) EXPECT_EQ(arguments[1], wide(stem));
    ::LocalFree(arguments);
#endif
}

INSTANTIATE_TEST_SUITE_P(Names, HandedOverName,
                         ::testing::Values("marvoli", "new client", "新版 客户端", " lead", "a  b", "新版",
                                           // GBK characters whose trail byte is a backslash or a bar.
                                           "\x81\x5c \x81\x7c"),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
