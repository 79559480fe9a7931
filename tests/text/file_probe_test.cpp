// file_exists against a real temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "common/text/encoding.h"

namespace {

namespace fs = std::filesystem;

class FileProbe : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("marvoli_probe_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "sub");
        fs::create_directories(root_ / "dir_first");
        touch(root_ / "update.exe");
        touch(root_ / "sub" / "inner.txt");
        touch(root_ / "z_file");
        // A GBK path arrives as GBK and is stored under its UTF-8 name.
        touch(root_ / fs::u8path(reinterpret_cast<const char*>(u8"星星.txt")));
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
        {"/update.exe", true},     {"\\update.exe", true},  // the other separator
        {"/sub\\inner.txt", true},                          // both mixed
        {"\\sub/inner.txt", true}, {"/sub", false},         // a folder
        {"/sub/", false},          {"/missing.exe", false},  {"/nofolder/update.exe", false},
        {"/update.exe/", false},   {"/星星.txt", true},                       // GBK name
        {"/update.*", true},                                                  // wildcards: first entry that matches
        {"/upd?te.exe", true},     {"/??.txt", true},                         // ? takes a whole character
        {"/?.txt", false},         {"/*.none", false},       {"/d*", false},  // first match is a folder
        {"/*_file", true},         {"/s*/inner.txt", false},                  // wildcards only in the last component
    };
    for (const auto& c : cases) EXPECT_EQ(file_exists(at(c.tail)), c.exists) << c.tail;
}

TEST(FileProbeWithoutFolder, EmptyPathIsFalse) { EXPECT_FALSE(file_exists("")); }

}  // namespace
