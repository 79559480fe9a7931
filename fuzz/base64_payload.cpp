// The picture payload path: text_after cuts the data-URL prefix, base64_decode
// reads the rest (spaces, full-width spaces and CR LF pairs dropped). The cut
// must be a tail of the text; decoding gives at most three bytes per four
// characters; and whatever bytes come out encode and decode back to themselves. The
// strict decode takes exactly the texts the encoding gives.
//
// Flags: bit 0 ignore_case, bit 1 strip_zeros, bit 2 decode the whole text
// (no cut). Texts: the position byte, the marker, the payload text.

#include <optional>
#include <string>

#include "common/text/text_primitives.h"
#include "fuzz/fuzz_input.h"
#include "platform/base/base64.h"

namespace {

std::size_t pumped_groups = 0;
void count_group() { ++pumped_groups; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input = fuzz::split_input(data, size, 3);
    if (input.texts.size() < 3) return 0;
    const bool ignore_case = input.flag(0);
    const bool strip_zeros = input.flag(1);
    const std::string_view position_text = input.text(0);
    const std::int32_t position = position_text.empty() ? -1 : static_cast<std::int8_t>(position_text[0]);
    const std::string_view marker = input.text(1);
    const std::string_view text = input.text(2);

    std::string payload(text);
    if (!input.flag(2)) {
        payload = text_after(text, marker, position, ignore_case);
        fuzz::check(payload.size() <= text.size() && text.substr(text.size() - payload.size()) == payload,
                    "text_after gives something other than a tail of the text");
    }

    set_message_pump_hook(count_group);
    pumped_groups = 0;
    const Bytes decoded = base64_decode(payload, strip_zeros);
    set_message_pump_hook(nullptr);
    fuzz::check(decoded.size() <= (payload.size() + 3) / 4 * 3, "more than three bytes per four characters");
    fuzz::check(decoded.empty() || pumped_groups > 0, "a decode without a single pump call");
    if (strip_zeros) fuzz::check(decoded.empty() || decoded.back() != 0, "strip_zeros left a trailing zero");

    const std::string encoded = base64_encode(decoded);
    fuzz::check(base64_decode(encoded) == decoded, "encode then decode changes the bytes");
    fuzz::check(base64_decode_strict(encoded) == decoded, "the strict decode reads an encoding otherwise");
    if (const std::optional<Bytes> strict = base64_decode_strict(payload)) {
        fuzz::check(base64_encode(*strict) == payload, "the strict decode took a text the encoding never gives");
    }
    return 0;
}
