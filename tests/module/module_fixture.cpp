/*
 * Gives the module tests their shared tools: reading fixture files, editing PE images in file
 * layout, and state kept in function-local statics that is reached through references. Numbers are
 * put together byte by byte in little-endian order, and at() throws when an offset lies past the
 * end.
 */
#include "tests/module/module_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

ImageBytes read_fixture(const std::string& name)
{
    std::ifstream file(std::string(MODULE_FIXTURE_DIR) + "/" + name, std::ios::binary);
    if (!file) throw std::runtime_error("missing fixture " + name);
    return ImageBytes(std::istreambuf_iterator<char>(file), {});
}

std::uint32_t PeBytes::u16(std::size_t offset) const { return bytes.at(offset) | (bytes.at(offset + 1) << 8); }

std::uint32_t PeBytes::u32(std::size_t offset) const { return u16(offset) | (u16(offset + 2) << 16); }

void PeBytes::set_u16(std::size_t offset, std::uint16_t value)
{
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void PeBytes::set_u32(std::size_t offset, std::uint32_t value)
{
    set_u16(offset, static_cast<std::uint16_t>(value));
    set_u16(offset + 2, static_cast<std::uint16_t>(value >> 16));
}

std::size_t PeBytes::file_offset(std::uint32_t rva) const
{
    for (std::uint32_t i = 0; i < u16(number_of_sections()); ++i) {
        std::uint32_t start = u32(section(i) + 12);
        std::uint32_t raw_size = u32(section(i) + 16);
        // With a section at 0x1000 whose data starts at 0x400 in the file, address 0x1010 gives
        // 0x410. The raw size is the limit because memory beyond it has no bytes in the file.
        if (rva >= start && rva < start + raw_size) return u32(section(i) + 20) + (rva - start);
    }
    throw std::runtime_error("relative address outside the raw data");
}

std::size_t PeBytes::find(std::string_view text) const
{
    auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    if (at == bytes.end()) throw std::runtime_error("text not in the image: " + std::string(text));
    return static_cast<std::size_t>(at - bytes.begin());
}

std::vector<std::uint32_t>& host_notes()
{
    static std::vector<std::uint32_t> notes;
    return notes;
}

std::uint32_t& attach_verdict()
{
    static std::uint32_t verdict = 1;
    return verdict;
}

std::vector<ResolverOffer>& resolver_offers()
{
    static std::vector<ResolverOffer> offers;
    return offers;
}

std::vector<std::uint32_t>& replaced_notes()
{
    static std::vector<std::uint32_t> notes;
    return notes;
}

void ModuleTest::SetUp()
{
    // The static makes registration run once per process, while its result is asserted before each
    // test. Only the notes and the verdict are reset here.
    static const bool registered = register_test_host();
    ASSERT_TRUE(registered);
    host_notes().clear();
    attach_verdict() = 1;
}
