#include "common/module/image_exports.h"

#include <array>
#include <charconv>
#include <optional>
#include <vector>

namespace module_detail {

namespace {

// Reads one stream of the image (the names, or the ordinal table) through a one-page
// copy. An untrusted NumberOfNames can walk every byte of a large zero-filled image,
// which would otherwise cost an emulator access per name.
class StreamReader {
public:
    explicit StreamReader(const LoadedImage& image) : image_(image) {}

    std::optional<std::uint8_t> byte(std::uint64_t rva)
    {
        std::uint64_t page = rva / page_bytes;
        if (page != page_) {
            if (!image_.contains(rva, 1)) return std::nullopt;
            std::uint64_t start = page * page_bytes;
            std::uint64_t length = std::min<std::uint64_t>(page_bytes, image_.size() - start);
            buffer_.resize(length);
            if (!image_.read(start, buffer_)) return std::nullopt;
            page_ = page;
        }
        std::uint64_t offset = rva - page * page_bytes;
        if (offset >= buffer_.size()) return std::nullopt;
        return buffer_[offset];
    }

    std::optional<std::uint16_t> u16(std::uint64_t rva)
    {
        auto low = byte(rva);
        auto high = byte(rva + 1);
        if (!low || !high) return std::nullopt;
        return static_cast<std::uint16_t>(*low | (*high << 8));
    }

    // Whether the zero-terminated string at `rva` equals `text`; its length in
    // *length. std::nullopt when it does not end inside the image.
    std::optional<bool> string_equals(std::uint64_t rva, std::string_view text, std::uint64_t* length)
    {
        bool equal = true;
        for (std::uint64_t i = 0;; ++i) {
            auto c = byte(rva + i);
            if (!c) return std::nullopt;
            if (*c == 0) {
                *length = i;
                return equal && i == text.size();
            }
            if (i >= text.size() || static_cast<char>(*c) != text[i]) equal = false;
        }
    }

private:
    static constexpr std::uint64_t page_bytes = 0x1000;
    const LoadedImage& image_;
    std::uint64_t page_ = ~std::uint64_t{0};
    std::vector<std::uint8_t> buffer_;
};

// The number that `name` is when writing it back as decimal gives `name` again.
std::optional<std::int32_t> as_ordinal(std::string_view name)
{
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (error != std::errc{} || end != name.data() + name.size()) return std::nullopt;
    std::array<char, 16> text{};
    auto written = std::to_chars(text.data(), text.data() + text.size(), value);
    if (std::string_view(text.data(), written.ptr - text.data()) != name) return std::nullopt;
    return value;
}

}  // namespace

std::uint32_t find_export(const LoadedImage& image, DataDirectory directory, std::string_view name)
{
    std::array<std::uint8_t, export_directory_size> bytes{};
    if (!image.read(directory.virtual_address, bytes)) return 0;
    ExportDirectory exports = decode_export_directory(bytes);

    if (auto ordinal = as_ordinal(name)) {
        std::int64_t index = std::int64_t{*ordinal} - exports.base;
        if (index < 0 || index >= exports.number_of_functions) return 0;
        return image.read_u32(exports.address_of_functions + 4 * static_cast<std::uint64_t>(index)).value_or(0);
    }

    if (exports.number_of_names == 0) return 0;
    auto first_name = image.read_u32(exports.address_of_names);
    if (!first_name) return 0;
    StreamReader names(image);
    StreamReader ordinals(image);
    std::uint64_t cursor = *first_name;
    for (std::uint64_t i = 0; i < exports.number_of_names; ++i) {
        auto index = ordinals.u16(exports.address_of_name_ordinals + 2 * i);
        std::uint64_t length = 0;
        auto equal = names.string_equals(cursor, name, &length);
        if (!index || !equal) return 0;
        if (*equal && *index < exports.number_of_functions) {
            std::uint32_t function =
                image.read_u32(exports.address_of_functions + 4 * std::uint64_t{*index}).value_or(0);
            if (function != 0) return function;
        }
        // The next name starts right after this one's terminating zero.
        cursor += length + 1;
    }
    return 0;
}

}  // namespace module_detail
