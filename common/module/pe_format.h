#pragma once
// The fields of a PE32 or PE32+ image that the loader reads, decoded from
// little-endian bytes, and the checks that `load` makes on an image's headers
// before it reserves memory. A loader reads one format, the one its machine runs.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace module_detail {

enum class ImageFormat {
    pe32,       // 32-bit code: 4-byte ImageBase and import table entries
    pe32_plus,  // 64-bit code: 8-byte ImageBase and import table entries
};

inline constexpr std::uint32_t dos_header_size = 64;
// Signature, file header and optional header. The section table is taken to
// follow right after them; SizeOfOptionalHeader is not read.
inline constexpr std::uint32_t pe32_nt_headers_size = 248;
inline constexpr std::uint32_t pe32_plus_nt_headers_size = 264;
inline constexpr std::uint32_t nt_headers_size(ImageFormat format)
{
    return format == ImageFormat::pe32 ? pe32_nt_headers_size : pe32_plus_nt_headers_size;
}
inline constexpr std::uint32_t section_header_size = 40;
inline constexpr std::uint32_t export_directory_size = 40;
inline constexpr std::uint32_t import_descriptor_size = 20;

inline constexpr std::uint16_t dos_magic = 0x5A4D;         // "MZ"
inline constexpr std::uint32_t pe_signature = 0x00004550;  // "PE\0\0"
inline constexpr std::uint16_t executable_image = 0x0002;
inline constexpr std::uint16_t dll_image = 0x2000;
inline constexpr std::uint32_t e_lfanew_offset = 0x3C;
inline constexpr std::uint32_t entry_point_offset = 40;   // within the NT headers
inline constexpr std::uint16_t pe32_plus_magic = 0x020B;  // the optional header's Magic

std::uint16_t le16(const std::uint8_t* bytes);
std::uint32_t le32(const std::uint8_t* bytes);
std::uint64_t le64(const std::uint8_t* bytes);

struct DataDirectory {
    std::uint32_t virtual_address = 0;
    std::uint32_t size = 0;
};

struct NtHeaders {
    std::uint32_t signature = 0;
    std::uint16_t magic = 0;
    std::uint16_t number_of_sections = 0;
    std::uint16_t characteristics = 0;
    std::uint32_t address_of_entry_point = 0;
    std::uint64_t image_base = 0;
    std::uint32_t section_alignment = 0;
    std::uint32_t size_of_image = 0;
    DataDirectory export_directory;
    DataDirectory import_directory;
    DataDirectory relocation_directory;

    bool is_dll() const { return (characteristics & dll_image) != 0; }
};

struct SectionHeader {
    std::uint32_t virtual_size = 0;
    std::uint32_t virtual_address = 0;
    std::uint32_t size_of_raw_data = 0;
    std::uint32_t pointer_to_raw_data = 0;
    std::uint32_t characteristics = 0;  // IMAGE_SCN_MEM_* bits: how its pages may be used
};

struct ExportDirectory {
    std::uint32_t base = 0;
    std::uint32_t number_of_functions = 0;
    std::uint32_t number_of_names = 0;
    std::uint32_t address_of_functions = 0;
    std::uint32_t address_of_names = 0;
    std::uint32_t address_of_name_ordinals = 0;
};

// `bytes` holds at least nt_headers_size(format) bytes.
NtHeaders decode_nt_headers(std::span<const std::uint8_t> bytes, ImageFormat format);
SectionHeader decode_section_header(std::span<const std::uint8_t, section_header_size> bytes);
ExportDirectory decode_export_directory(std::span<const std::uint8_t, export_directory_size> bytes);

// An image's headers as `load` checks them.
struct ImageHeaders {
    ImageFormat format = ImageFormat::pe32;
    std::uint32_t e_lfanew = 0;
    NtHeaders nt;
    std::vector<SectionHeader> sections;

    // The bytes copied to the start of the memory: DOS header up to the end of the
    // section table.
    std::uint64_t headers_size() const
    {
        return std::uint64_t{e_lfanew} + nt_headers_size(format) + std::uint64_t{section_header_size} * sections.size();
    }
};

// The headers when the image has at least 64 bytes, "MZ", "PE\0\0", the executable
// bit, and room for the NT headers and the whole section table. A PE32+ image must
// say so in its Magic; the Magic of a PE32 one is not read.
std::optional<ImageHeaders> read_image_headers(std::span<const std::uint8_t> image,
                                               ImageFormat format = ImageFormat::pe32);

// Larger images are refused: the address space of a 32-bit process could not hold
// them, and no module the programs load comes near.
inline constexpr std::uint32_t largest_image_size = 0x40000000;

// SizeOfImage raised to cover every section's larger size rounded up to
// SectionAlignment; 0 when that is 0 or larger than largest_image_size.
std::uint32_t size_to_reserve(const ImageHeaders& headers);

}  // namespace module_detail
