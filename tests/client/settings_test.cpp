// The settings loader: file syntax, defaults, environment overrides, and that
// the secret app_key never reaches the diagnostics.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/settings/settings.h"

namespace {

// Gives each test a folder of its own and an environment without the program's variables, so that
// results depend only on what the test writes or sets.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The loader lets these variables override the file, so one left set in the shell that
        // starts the tests would change the expected values.
        for (const char* name :
             {"MARVOLI_APP_INIT_URL", "MARVOLI_APP_KEY", "MARVOLI_STAR_HOST", "MARVOLI_PIGGY_HOST",
              "MARVOLI_PANDA_HOST", "MARVOLI_DISTRIBUTOR_URL", "MARVOLI_MANUAL_CLAIM_IMAGE_URL", "MARVOLI_CA_FILE"})
            ::unsetenv(name);
        // The process id and the test's name keep runs that happen at the same time out of each
        // other's folders.
        folder =
            std::filesystem::temp_directory_path() / ("marvoli-settings-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    // Environment variables last as long as the process, so the two that a test here sets are
    // removed again.
    void TearDown() override
    {
        ::unsetenv("MARVOLI_STAR_HOST");
        ::unsetenv("MARVOLI_APP_KEY");
        std::filesystem::remove_all(folder);
    }
    std::string write_file(const std::string& content)
    {
        const auto path = (folder / "marvoli.conf").string();
        // Binary mode writes the line ends just as given. The stream is a temporary, so the file
        // is flushed and closed before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::filesystem::path folder;
    std::ostringstream diagnostics;
};

TEST_F(SettingsTest, DefaultsPointAtLoopback)
{
    const Settings settings = default_settings();
    EXPECT_EQ(settings.app_init_url, "http://127.0.0.1:8080/api/app/appinit/");
    EXPECT_EQ(settings.star_host, "127.0.0.1");
    EXPECT_EQ(settings.piggy_host, "127.0.0.1");
    EXPECT_EQ(settings.panda_host, "127.0.0.1");
    EXPECT_EQ(settings.distributor_url, "http://127.0.0.1:8080/index/index/chaxun.html");
    EXPECT_EQ(settings.manual_claim_image_url, "https://127.0.0.1:8443/urlwx/tovbex.php");
    EXPECT_EQ(settings.app_key, "");
    EXPECT_EQ(settings.ca_file, "");
}

TEST_F(SettingsTest, FileLinesOverrideDefaults)
{
    // Covers blanks around name and value, both kinds of line end, and a value with an equals sign
    // of its own: only the first one splits the line, so "?a=b" survives.
    const std::string path = write_file(
        "# comment line\r\n"
        "\n"
        "   star_host   =  127.0.0.2  \r\n"
        "app_init_url=http://127.0.0.3:8080/api/app/appinit/?a=b\n"
        "\t# indented comment\n"
        "ca_file = /tmp/ca.pem");  // last line without a newline
    const Settings settings = load_settings_from(path, diagnostics);
    EXPECT_EQ(settings.star_host, "127.0.0.2");
    EXPECT_EQ(settings.app_init_url, "http://127.0.0.3:8080/api/app/appinit/?a=b");
    EXPECT_EQ(settings.ca_file, "/tmp/ca.pem");
    EXPECT_EQ(settings.piggy_host, "127.0.0.1");
    EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(SettingsTest, BadLinesAreReportedAndSkippedWithoutShowingValues)
{
    const std::string path = write_file(
        "app_key verysecretkey0000000000000\n"
        "panda_host = 127.0.0.4\n"
        "stra_host = wrongvalue\n"
        "app_key = anothersecret000000000000x\n");
    const Settings settings = load_settings_from(path, diagnostics);
    EXPECT_EQ(settings.panda_host, "127.0.0.4");
    EXPECT_EQ(settings.app_key, "anothersecret000000000000x");
    const std::string report = diagnostics.str();
    EXPECT_NE(report.find(":1:"), std::string::npos) << report;
    EXPECT_NE(report.find(":3:"), std::string::npos) << report;
    EXPECT_NE(report.find("stra_host"), std::string::npos) << report;
    // Both keys contain "secret", so this one search covers the malformed line as well as the
    // accepted one. For the unknown name, the name may be shown but its value may not.
    EXPECT_EQ(report.find("secret"), std::string::npos) << report;
    EXPECT_EQ(report.find("wrongvalue"), std::string::npos) << report;
}

TEST_F(SettingsTest, MissingOrUnreadableFileGivesDefaultsAndAMessage)
{
    // The second path is the folder itself, which exists but can't be read as a file. For it only
    // the defaults are checked, not the message.
    for (const std::string& path : {(folder / "absent.conf").string(), folder.string()}) {
        std::ostringstream report;
        const Settings settings = load_settings_from(path, report);
        EXPECT_EQ(settings.star_host, "127.0.0.1") << path;
        EXPECT_EQ(settings.app_init_url, default_settings().app_init_url) << path;
        if (path != folder.string()) {
            EXPECT_NE(report.str().find(path), std::string::npos) << report.str();
        }
    }
}

// What may stand where the settings file should be: each is skipped at once,
// without waiting for a writer or reading without end, and named in the report.
struct HostileSettingsFile {
    const char* name;
    const char* reason;  // expected in the report
};

class HostileSettings : public SettingsTest, public ::testing::WithParamInterface<HostileSettingsFile> {
protected:
    std::string make(const std::string& kind)
    {
        const std::string path = (folder / "marvoli.conf").string();
        if (kind == "fifo") EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        if (kind == "directory") std::filesystem::create_directory(path);
        if (kind == "device") return "/dev/zero";
        if (kind == "oversize") {
            // A valid line first: read whole, it would take effect.
            std::string text = "star_host = 127.0.0.2\n";
            text.resize(settings_file_max_bytes + 1, '#');
            write_file(text);
        }
        return path;
    }
};

TEST_P(HostileSettings, IsSkippedWithAMessageAndTheDefaults)
{
    const std::string path = make(GetParam().name);
    const Settings settings = load_settings_from(path, diagnostics);
    EXPECT_EQ(settings.star_host, "127.0.0.1");
    const std::string report = diagnostics.str();
    EXPECT_NE(report.find(path), std::string::npos) << report;
    EXPECT_NE(report.find(GetParam().reason), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileSettings,
                         ::testing::Values(HostileSettingsFile{"fifo", "is not a regular file"},
                                           HostileSettingsFile{"directory", "is not a regular file"},
                                           HostileSettingsFile{"device", "is not a regular file"},
                                           HostileSettingsFile{"oversize", "is larger than 65536 bytes"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, FileOfExactlyTheLimitIsRead)
{
    std::string text = "star_host = 127.0.0.2\n";
    text.resize(settings_file_max_bytes, '#');
    EXPECT_EQ(load_settings_from(write_file(text), diagnostics).star_host, "127.0.0.2");
}

TEST_F(SettingsTest, EnvironmentBeatsTheFileAndEmptyCounts)
{
    const std::string path = write_file("star_host = 127.0.0.2\napp_key = fromfile\n");
    ::setenv("MARVOLI_STAR_HOST", "127.0.0.9", 1);
    ::setenv("MARVOLI_APP_KEY", "", 1);
    const Settings settings = load_settings_from(path, diagnostics);
    EXPECT_EQ(settings.star_host, "127.0.0.9");
    // A variable set to empty text still counts as set, so it replaces "fromfile" and doesn't fall
    // back to it.
    EXPECT_EQ(settings.app_key, "");
}

TEST_F(SettingsTest, ProgramDirectoryHoldsThisTest)
{
    const std::string folder_of_program = program_directory();
    ASSERT_FALSE(folder_of_program.empty());
    // Both sides are made canonical, so a symbolic link in either path can't make equal folders
    // look different.
    EXPECT_EQ(std::filesystem::canonical(folder_of_program),
              std::filesystem::canonical("/proc/self/exe").parent_path());
}

}  // namespace
