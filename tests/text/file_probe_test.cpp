// file_exists against a real temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "common/text/file_probe.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr bool on_windows = true;
#else
constexpr bool on_windows = false;
#endif

class FileProbe : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("marvoli_probe_" + std::to_string(std::random_device{}()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "sub");
        fs::create_directories(root_ / "dir_first");
        touch(root_ / "update.exe");
        touch(root_ / "sub" / "inner.txt");
        touch(root_ / "z_file");
        // A GBK path arrives as GBK and is stored under its UTF-8 name.
        touch(root_ / fs::u8path(reinterpret_cast<const char*>(u8"星星.txt")));
        // In GBK the second byte of this character is a backslash.
        touch(root_ / "sub" / fs::u8path(reinterpret_cast<const char*>(u8"淺.txt")));
    }
    void TearDown() override { fs::remove_all(root_); }

    static void touch(const fs::path& path) { std::ofstream(path) << "x"; }
    std::string at(const std::string& tail) const { return root_.string() + tail; }

    fs::path root_;
};

TEST_F(FileProbe, AnswersForFilesFoldersAndMissingPaths)
{
    struct Case {
        std::string tail;
        bool exists;
    } cases[] = {
        {"/update.exe", true},
        {"\\update.exe", true},     // the other separator
        {"/sub\\inner.txt", true},  // both mixed
        {"\\sub/inner.txt", true},
        {"/sub", false},  // a folder
        {"/sub/", false},
        {"/missing.exe", false},
        {"/nofolder/update.exe", false},
        {"/update.exe/", false},
        {"/星星.txt", true},  // GBK name
        {"/update.*", true},  // wildcards: first entry that matches
        {"/upd?te.exe", true},
        {"/??.txt", true},  // ? takes a whole character
        {"/?.txt", false},
        {"/*.none", false},
        {"/d*", false},  // first match is a folder
        {"/*_file", true},
        {"/s*/inner.txt", false},  // wildcards only in the last component
        // A character whose second GBK byte is 0x5C, which is not a separator there.
        {"/sub/淺.txt", true},
        {"\\sub\\淺.txt", true},
        {"/sub/?.txt", true},
        // Windows compares names without regard to case; Linux names are exact.
        {"/UPDATE.EXE", on_windows},
        {"/Update.*", on_windows},
        // Windows drops the trailing dots of a name's last component; on Linux they are part of the name.
        {"/update.exe.", on_windows},
    };
    // Patterns that match more than one entry are left out: which one comes first is
    // the folder's own order on Windows (by name on NTFS, by creation on FAT, the host
    // directory's order under wine) and the name order on Linux.
    for (const auto& c : cases) EXPECT_EQ(file_exists(at(c.tail)), c.exists) << c.tail;
}

TEST(FileProbeWithoutFolder, EmptyPathIsFalse) { EXPECT_FALSE(file_exists("")); }

}  // namespace
