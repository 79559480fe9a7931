// MappedFile over real files: the bytes of a file, and nothing for anything else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/file/mapped_file.h"

namespace {

namespace fs = std::filesystem;

// Checks MappedFile against real files in a per-test temporary folder. SetUp makes the folder,
// write() puts a file in it and gives back the narrow path from at(), and the tests open that path
// and compare size and bytes. TearDown deletes the whole tree.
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
        // The temporary stream closes at the end of this statement, so the content is on file
        // before the path is returned; binary mode keeps 0x0A bytes unexpanded on Windows.
        std::ofstream(root_ / name, std::ios::binary) << content;
        return at(name);
    }
    // The path in the program's narrow form, with the "/" the programs append.
    std::string at(const std::string& name) const
    {
#ifdef _WIN32
        return utf16_to_codepage(root_.u16string(), codepage_gbk).value_or("") + "/" + name;
#else
        return root_.string() + "/" + name;
#endif
    }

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

TEST_F(MappedFileTest, NonAsciiNamesInTheNarrowForm)
{
    std::ofstream(root_ / fs::u8path(reinterpret_cast<const char*>(u8"更新.bin")), std::ios::binary) << "abc";
#ifdef _WIN32
    // at() appends the name unconverted, so it must already be in GBK like the folder part.
    const MappedFile file(at("更新.bin"));
#else
    const MappedFile file(at(reinterpret_cast<const char*>(u8"更新.bin")));
#endif
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 3), "abc");
}

}  // namespace
