#pragma once
// The loader tests' fixtures: the DLLs built from fixtures/*.c (PE32 for the
// emulated x86, PE32+ natively in 64-bit Windows builds), a byte-level view for
// making broken copies of them, and the host module "test_host.dll" they import from.

#include "common/module/memory_module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using ImageBytes = std::vector<std::uint8_t>;

ImageBytes read_fixture(const std::string& name);

inline constexpr std::uint32_t fixture_image_base = 0x10000000;
inline constexpr std::uint32_t refusing_image_base = 0x11000000;

// Offsets of a PE32 or PE32+ image's fields, for tests that change them.
class PeBytes {
public:
    explicit PeBytes(ImageBytes bytes) : bytes(std::move(bytes)) {}

    bool pe32_plus() const { return u16(nt() + 24) == 0x20B; }
    std::size_t nt_headers_size() const { return pe32_plus() ? 264 : 248; }
    std::uint32_t u16(std::size_t offset) const;
    std::uint32_t u32(std::size_t offset) const;
    void set_u16(std::size_t offset, std::uint16_t value);
    void set_u32(std::size_t offset, std::uint32_t value);

    std::size_t nt() const { return u32(0x3C); }
    std::size_t characteristics() const { return nt() + 22; }
    std::size_t number_of_sections() const { return nt() + 6; }
    std::size_t entry_point() const { return nt() + 40; }
    std::size_t image_base() const { return nt() + (pe32_plus() ? 48 : 52); }
    std::size_t section_alignment() const { return nt() + 56; }
    std::size_t size_of_image() const { return nt() + 80; }
    // Data directory `index`: its VirtualAddress; the Size follows.
    std::size_t directory(int index) const { return nt() + (pe32_plus() ? 136 : 120) + 8 * index; }
    std::size_t section(int index) const { return nt() + nt_headers_size() + 40 * index; }
    // The file offset of a relative address inside a section's raw data.
    std::size_t file_offset(std::uint32_t rva) const;
    // The file offset of the first occurrence of `text`.
    std::size_t find(std::string_view text) const;

    ImageBytes bytes;
};

inline constexpr int export_directory = 0;
inline constexpr int import_directory = 1;
inline constexpr int relocation_directory = 5;

// What the fixtures told the host, in order (DllMain reasons, see fixtures/*.c).
std::vector<std::uint32_t>& host_notes();
// What host_verdict answers: 1 at the start of every test.
std::uint32_t& attach_verdict();

// Registers test_host.dll on the module machine, once (module_test_host.cpp);
// false when it cannot be.
bool register_test_host();

// The resolver of ImportsAreOfferedToTheResolverFirst, a function of the host
// module "resolver_host": it records each offer and answers host_note with the
// address of its own "note", which records the value in replaced_notes().
struct ResolverOffer {
    std::string library;
    std::string function;
    ModuleWord value = 0;
};
std::vector<ResolverOffer>& resolver_offers();
std::vector<std::uint32_t>& replaced_notes();
ModuleAddress test_resolver();

// Registers test_host.dll once and starts each test with no notes.
class ModuleTest : public testing::Test {
protected:
    void SetUp() override;
};

// Frees a module at the end of a test, whatever its assertions did.
struct FreeAtEnd {
    MemoryModule& module;
    ~FreeAtEnd() { module.free(); }
};
