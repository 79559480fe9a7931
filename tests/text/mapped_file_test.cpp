// MappedFile over real files: the bytes of a file, and nothing for anything else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/file/file_system_path.h"
#include "platform/file/mapped_file.h"

namespace {

namespace fs = std::filesystem;

class MappedFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("marvoli_mapped_" + std::to_string(std::random_device{}()));
        fs::create_directories(root_ / "folder");
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string write(const std::string& name, const std::string& content) const
    {
        std::ofstream(root_ / name, std::ios::binary) << content;
        return at(name);
    }
    // The file-system path, with the "/" the programs append.
    std::string at(const std::string& name) const { return file_system_path_text(root_) + "/" + name; }

    fs::path root_;
};

TEST_F(MappedFileTest, HoldsEveryByteOfTheFile)
{
    std::string content(3 * 4096 + 17, '\0');
    // 7 is odd, so the bytes cycle through all 256 values, zeros included: index 256 gives 1792,
    // which is 0 again.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    const MappedFile file(write("program.bin", content));
    ASSERT_EQ(file.size(), content.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), content);
}

TEST_F(MappedFileTest, NothingForEmptyFilesFoldersAndMissingPaths)
{
    for (const std::string& path : {write("empty", ""), at("folder"), at("missing"), std::string()}) {
        const MappedFile file(path);
        EXPECT_EQ(file.size(), 0u) << path;
        EXPECT_EQ(file.data(), nullptr) << path;
    }
}

// A Chinese name is found by its UTF-8 path on every platform.
TEST_F(MappedFileTest, NonAsciiNamesAsFileSystemPaths)
{
    const std::string name = reinterpret_cast<const char*>(u8"更新.bin");
    std::ofstream(root_ / file_system_path(name), std::ios::binary) << "abc";
    const MappedFile file(at(name));
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 3), "abc");
}

}  // namespace
