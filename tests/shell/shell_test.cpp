// shell_open and shell_open_with_variable starting a real program that writes
// down what it received.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "platform/program/program_folder.h"
#include "platform/shell/shell.h"
#include "tests/test_environment.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// Starts the probe program through shell_open and shell_open_with_variable and checks the
// parameters and environment it saw. The fixture gives each test a folder and names a report file
// in an environment variable that the probe inherits; the probe writes its three lines there, and
// report() waits for the file and reads them. The environment belongs to the whole test process,
// so the variables are cleared again after each test.
constexpr bool on_windows = true;
#else
constexpr bool on_windows = false;
#endif

constexpr const char* probe_variable = "MARVOLI_SHELL_PROBE_VARIABLE";

void set_variable(const char* name, const char* value) { set_test_variable(name, value); }

struct ProbeReport {
    std::string parameters;
    std::string variable;
    // A count, compared as text. It stays empty when no report came, which no test expects.
    std::string entries_with_the_name;
};

class ShellOpen : public testing::Test {
protected:
    void SetUp() override
    {
        // The random number keeps test runs going on at the same time out of each other's folders.
        folder_ = fs::temp_directory_path() / ("marvoli_shell_" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
        output_ = folder_ / "report.txt";
        set_variable("MARVOLI_SHELL_PROBE_OUTPUT", output_.string().c_str());
        // A value already in the environment would reach the probe and break the "<unset>" checks.
        set_variable(probe_variable, nullptr);
    }
    void TearDown() override
    {
        set_variable("MARVOLI_SHELL_PROBE_OUTPUT", nullptr);
        set_variable(probe_variable, nullptr);
        // With an error_code remove_all reports a failure instead of throwing, so a folder that
        // cannot be removed does not fail the test.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // The way the programs build a program's path: folder, "/", name, suffix.
    static std::string probe_program()
    {
        return running_program_folder() + "/shell_probe_child" + std::string(executable_suffix);
    }

    // The probe's report, once it has written one; empty parameters and "<none>"
    // when it has not within a generous bound (a first start under wine is slow).
    ProbeReport report() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Once the file exists it is complete, because the probe gives it this name only after
        // writing it.
        while (!fs::exists(output_) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // If the file did not open, each getline below fails at once and leaves these values as
        // they are.
        ProbeReport report{"", "<none>", ""};
        std::ifstream file(output_, std::ios::binary);
        std::getline(file, report.parameters);
        std::getline(file, report.variable);
        std::getline(file, report.entries_with_the_name);
        return report;
    }

    fs::path folder_;
    fs::path output_;
};

TEST_F(ShellOpen, ParameterTextArrivesExactly)
{
    for (const std::string parameters : {"星星清粉 with spaces", "", "a\"quoted\" \\back"}) {
        // The report of the round before has to go first, or report() would find it at once and
        // return the old parameters.
        fs::remove(output_);
        ASSERT_TRUE(shell_open(probe_program(), parameters)) << parameters;
        const ProbeReport got = report();
        EXPECT_EQ(got.parameters, parameters);
        EXPECT_EQ(got.variable, "<unset>") << parameters;
    }
}

TEST_F(ShellOpen, VariableIsTheStartedProgramsOnly)
{
    ASSERT_TRUE(shell_open_with_variable(probe_program(), "x", probe_variable, "1"));
    const ProbeReport got = report();
    EXPECT_EQ(got.parameters, "x");
    EXPECT_EQ(got.variable, "1");
    EXPECT_EQ(got.entries_with_the_name, "1");
    // The call must not leave the variable set in the calling process.
    EXPECT_EQ(std::getenv(probe_variable), nullptr);
}

TEST_F(ShellOpen, VariableReplacesTheCallersValueForTheStartedProgramOnly)
{
    set_variable(probe_variable, "old");
    ASSERT_TRUE(shell_open_with_variable(probe_program(), "", probe_variable, "new"));
    const ProbeReport got = report();
    EXPECT_EQ(got.variable, "new");
    // The old entry is replaced, not kept beside the new one, where a program could read either.
    EXPECT_EQ(got.entries_with_the_name, "1");
    ASSERT_NE(std::getenv(probe_variable), nullptr);
    EXPECT_STREQ(std::getenv(probe_variable), "old");
}

TEST_F(ShellOpen, VariableNamesFollowThePlatformsLetterCase)
{
    // Windows names ignore letter case: the caller's variable in lower case is
    // the same variable and gives way. On Linux it is another variable and stays.
    set_variable("marvoli_shell_probe_variable", "old");
    ASSERT_TRUE(shell_open_with_variable(probe_program(), "", probe_variable, "new"));
    const ProbeReport got = report();
    EXPECT_EQ(got.variable, "new");
    // The probe counts the name in any letter case, so on Linux it finds the lower-case entry and
    // the new one.
    EXPECT_EQ(got.entries_with_the_name, on_windows ? "1" : "2");
    // TearDown clears only the upper-case name, which on Linux is a different variable.
    set_variable("marvoli_shell_probe_variable", nullptr);
}

TEST_F(ShellOpen, MissingProgramIsReportedAsNotStarted)
{
    // The folder was made for this test and holds no program, so the path cannot exist.
    const std::string missing = (folder_ / "no_such_program").string() + std::string(executable_suffix);
    EXPECT_FALSE(shell_open(missing, "x"));
    EXPECT_FALSE(shell_open_with_variable(missing, "x", probe_variable, "1"));
    EXPECT_FALSE(shell_open("", ""));
}

}  // namespace
