// The skin engine DLL as the client carries it: a DLL for the machine the
// loader runs it on (PE32 for x86; PE32+ for x86-64 in the 64-bit Windows
// build) that exports the three engine functions and imports exactly the host module's
// functions, by name, from the host module. The image is read here with a
// few bounds-checked reads of our own (std::vector::at throws on a read past
// the end, which fails the test).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/skin/skin_data.h"
#include "client/skin/skin_host_api.h"

namespace {

// The format the client's loader runs: natively x86-64 in 64-bit Windows builds.
#if defined(_WIN32) && defined(__x86_64__)
constexpr bool expect_pe32_plus = true;
#else
// PE32+ needs both macros: any other build, 64-bit Linux included, expects the 32-bit x86 image.
constexpr bool expect_pe32_plus = false;
#endif

// The host module's functions and their argument words, as skin_host_api.h documents them.
const std::map<std::string, unsigned> host_functions{
    {"host_alloc", 1},      {"host_free", 1},     {"host_lzma_unpack", 4},
    {"host_set_scheme", 1}, {"host_set_font", 2}, {"host_set_color", 2},
};

// Two kinds of position meet here: offsets in the file, which u16, u32 and u64 take, and addresses
// in the loaded image (RVAs), which the headers store and offset_of turns into offsets. The header
// getters chain from nt() to optional_header() to directories(), reading the bytes anew on each
// call; nothing is checked at construction.
class PeImage {
public:
    explicit PeImage(std::span<const unsigned char> bytes) : bytes_(bytes.begin(), bytes.end()) {}

    std::uint16_t u16(std::size_t at) const
    {
        return static_cast<std::uint16_t>(bytes_.at(at) | bytes_.at(at + 1) << 8);
    }
    std::uint32_t u32(std::size_t at) const { return u16(at) | std::uint32_t{u16(at + 2)} << 16; }
    std::uint64_t u64(std::size_t at) const { return u32(at) | std::uint64_t{u32(at + 4)} << 32; }

    std::size_t nt() const { return u32(0x3C); }
    std::size_t optional_header() const { return nt() + 24; }
    bool pe32_plus() const { return u16(optional_header()) == 0x020B; }
    // PE32+ widens the image base and four stack and heap sizes by 4 bytes each and drops one
    // 4-byte field: 96 + 20 - 4 = 112.
    std::size_t directories() const { return optional_header() + (pe32_plus() ? 112 : 96); }
    std::uint32_t directory_rva(int index) const { return u32(directories() + 8 * index); }
    std::uint32_t directory_size(int index) const { return u32(directories() + 4 + 8 * index); }

    struct Section {
        std::uint32_t virtual_address, virtual_size, raw_size, raw_offset, characteristics;
    };
    std::vector<Section> sections() const
    {
        std::vector<Section> result;
        // The section table follows the optional header, whose size is read from the file header
        // because it differs between PE32 and PE32+.
        const std::size_t table = optional_header() + u16(nt() + 20);
        for (unsigned i = 0; i < u16(nt() + 6); ++i) {
            const std::size_t at = table + 40 * i;
            // In the file the virtual size (at 8) stands before the virtual address (at 12); the
            // reads here follow the order of Section's fields instead.
            result.push_back({u32(at + 12), u32(at + 8), u32(at + 16), u32(at + 20), u32(at + 36)});
        }
        return result;
    }

    // The file offset of an address inside the image; throws when no section's
    // file data holds it.
    std::size_t offset_of(std::uint32_t rva) const
    {
        for (const Section& s : sections()) {
            // The first comparison keeps the unsigned subtraction from wrapping. With a section at
            // 0x1000 whose data starts at file offset 0x400, address 0x1010 gives 0x410. The raw
            // size is the limit because a zero-filled tail has no bytes in the file.
            if (rva >= s.virtual_address && rva - s.virtual_address < s.raw_size) {
                return s.raw_offset + (rva - s.virtual_address);
            }
        }
        throw std::out_of_range("address outside every section's data");
    }

    std::string text_at(std::uint32_t rva) const
    {
        std::string text;
        for (std::size_t at = offset_of(rva); bytes_.at(at) != 0; ++at) text += static_cast<char>(bytes_.at(at));
        return text;
    }

    // Goes by the virtual size, as no file bytes are read, and by the execute flag; an address
    // outside the sections gives false instead of throwing.
    bool is_code(std::uint32_t rva) const
    {
        return std::ranges::any_of(sections(), [rva](const Section& s) {
            return rva >= s.virtual_address && rva - s.virtual_address < s.virtual_size &&
                   (s.characteristics & 0x20000000);
        });
    }

private:
    std::vector<unsigned char> bytes_;
};

// Windows compares module names without regard to case. Only the imported name is lowered, so the
// expected constant has to be lower case.
std::string lower(std::string text)
{
    // Taking unsigned char matters: tolower is undefined for negative values other than EOF.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

class SkinEngineImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the bodies may count on a non-empty
        // image. The member below is built before this, from an empty span if need be, which works
        // because PeImage reads nothing until asked.
        if (skin_engine_image().empty()) GTEST_SKIP() << "built without the mingw cross compiler";
    }
    PeImage image{skin_engine_image()};
};

TEST_F(SkinEngineImage, IsADllForTheLoadersMachineWithRelocations)
{
    EXPECT_EQ(image.u16(0), 0x5A4D);
    EXPECT_EQ(image.u32(image.nt()), 0x00004550u);
    EXPECT_EQ(image.u16(image.nt() + 4), expect_pe32_plus ? 0x8664 : 0x014C) << "machine";
    const std::uint16_t characteristics = image.u16(image.nt() + 22);
    EXPECT_TRUE(characteristics & 0x0002) << "executable image";
    EXPECT_TRUE(characteristics & 0x2000) << "DLL";
    EXPECT_EQ(image.u16(image.optional_header()), expect_pe32_plus ? 0x020B : 0x010B) << "optional header Magic";
    EXPECT_TRUE(image.is_code(image.u32(image.optional_header() + 16))) << "entry point in code";
    EXPECT_GT(image.directory_size(5), 0u) << "relocations, so the image can load at another base";
}

TEST_F(SkinEngineImage, ExportsTheThreeEngineFunctionsIntoCode)
{
    const std::uint32_t exports = image.directory_rva(0);
    ASSERT_NE(exports, 0u);
    const std::size_t directory = image.offset_of(exports);
    const std::uint32_t name_count = image.u32(directory + 24);
    const std::size_t functions = image.offset_of(image.u32(directory + 28));
    const std::size_t names = image.offset_of(image.u32(directory + 32));
    const std::size_t ordinals = image.offset_of(image.u32(directory + 36));

    std::set<std::string> exported;
    for (std::uint32_t i = 0; i < name_count; ++i) {
        const std::string name = image.text_at(image.u32(names + 4 * i));
        // Names and ordinals run in parallel; the 16-bit ordinal, not i, is the index into the
        // function table, whose order may differ from that of the names.
        const std::uint32_t function = image.u32(functions + 4 * image.u16(ordinals + 2 * i));
        EXPECT_TRUE(image.is_code(function)) << name;
        exported.insert(name);
    }
    EXPECT_EQ(exported, (std::set<std::string>{"SkinH_AdjustAero", "SkinH_AttachRes", "SkinH_SetAero"}));
}

TEST_F(SkinEngineImage, ImportsExactlyTheHostFunctionsByNameFromTheHostModule)
{
    std::map<std::string, std::set<std::string>> imported;  // module -> names
    for (std::size_t descriptor = image.offset_of(image.directory_rva(1));; descriptor += 20) {
        const std::uint32_t lookup = image.u32(descriptor), name = image.u32(descriptor + 12);
        if (lookup == 0 && name == 0) break;
        std::set<std::string>& names = imported[lower(image.text_at(name))];
        const std::size_t width = image.pe32_plus() ? 8 : 4;
        // The top bit of an entry marks an import by number: bit 31 for 4-byte entries, bit 63 for
        // 8-byte ones.
        const std::uint64_t by_ordinal = std::uint64_t{1} << (8 * width - 1);
        // Without a lookup table, the address table named at offset 16 holds the same entries in
        // the file.
        for (std::size_t entry = image.offset_of(lookup ? lookup : image.u32(descriptor + 16));; entry += width) {
            const std::uint64_t thunk = width == 8 ? image.u64(entry) : image.u32(entry);
            if (thunk == 0) break;
            // Has to come before text_at: an entry with this bit holds a number, not the address
            // of a name.
            ASSERT_FALSE(thunk & by_ordinal) << "import by ordinal";
            names.insert(image.text_at(static_cast<std::uint32_t>(thunk) + 2));  // after the 2-byte hint
        }
    }
    std::set<std::string> expected;
    for (const auto& [name, words] : host_functions) expected.insert(name);
    EXPECT_EQ(imported, (std::map<std::string, std::set<std::string>>{{SKIN_HOST_MODULE_NAME, expected}}));
}

// The import library is made from the host module's .def: its names and
// stdcall argument sizes must be the documented ones.
TEST(SkinHostModuleDef, ListsTheDocumentedFunctionsAndArgumentSizes)
{
    std::ifstream in(MARVOLI_HOST_MODULE_DEF);
    ASSERT_TRUE(in);
    std::map<std::string, unsigned> listed;
    std::string line, library;
    bool in_exports = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        // The order matters: word[0] is looked at only when a word was read, so blank lines are
        // skipped.
        if (!(words >> word) || word[0] == ';') continue;
        if (word == "LIBRARY") {
            words >> library;
        } else if (word == "EXPORTS") {
            in_exports = true;
        } else if (in_exports) {
            const std::size_t at = word.find('@');
            ASSERT_NE(at, std::string::npos) << word << " has no stdcall argument size";
            // The number after '@' counts bytes, four to an argument word: host_lzma_unpack@16 is
            // listed with 4.
            listed[word.substr(0, at)] = static_cast<unsigned>(std::stoul(word.substr(at + 1))) / 4;
        }
    }
    EXPECT_EQ(library, SKIN_HOST_MODULE_NAME);
    EXPECT_EQ(listed, host_functions);
}

}  // namespace
