#include "client/skin/skin_unpack.h"

#include <lzma.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "client/skin/lzma_stream.h"
#include "client/skin/skin_format.h"

namespace {

// The filter the properties header describes, told the exact output size and
// that an end marker may follow it.
class SizedLzma1Filter {
public:
    bool decode_properties(std::span<const unsigned char> properties, std::uint64_t size)
    {
        filters_[0].id = LZMA_FILTER_LZMA1EXT;
        filters_[1].id = LZMA_VLI_UNKNOWN;
        if (lzma_properties_decode(&filters_[0], nullptr, properties.data(), properties.size()) != LZMA_OK) {
            return false;
        }
        auto* options = static_cast<lzma_options_lzma*>(filters_[0].options);
        // No match reaches further back than the output already made, so a
        // dictionary of the output's size decodes the same bytes as the one the
        // header names (8 MiB for the skin block) without allocating it.
        options->dict_size = static_cast<std::uint32_t>(
            std::clamp<std::uint64_t>(size, LZMA_DICT_SIZE_MIN, std::max(options->dict_size, LZMA_DICT_SIZE_MIN)));
        options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
        lzma_set_ext_size(*options, size);
        return true;
    }
    ~SizedLzma1Filter() { std::free(filters_[0].options); }
    const lzma_filter* get() const { return filters_; }

private:
    lzma_filter filters_[2]{};
};

}  // namespace

bool lzma_unpack(std::span<const unsigned char> stream, std::span<unsigned char> output)
{
    if (stream.size() < SKIN_LZMA_PROPERTIES_SIZE) return false;
    SizedLzma1Filter filter;
    if (!filter.decode_properties(stream.first(SKIN_LZMA_PROPERTIES_SIZE), output.size())) return false;

    LzmaStream decoder;
    if (lzma_raw_decoder(decoder.get(), filter.get()) != LZMA_OK) return false;
    const std::span<const unsigned char> data = stream.subspan(SKIN_LZMA_PROPERTIES_SIZE);
    decoder.get()->next_in = data.data();
    decoder.get()->avail_in = data.size();
    decoder.get()->next_out = output.data();
    decoder.get()->avail_out = output.size();
    const lzma_ret result = lzma_code(decoder.get(), LZMA_FINISH);
    return result == LZMA_STREAM_END && decoder.get()->avail_out == 0;
}
