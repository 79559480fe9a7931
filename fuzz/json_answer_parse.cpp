// Answer bodies as they arrive: UTF-8 bytes. A document takes them the way the
// client does, converted to GBK first; the reader's own UTF-8 entry (internal to
// common/json, used here because no public call reads UTF-8 from outside) takes
// them as they are, which is where invalid UTF-8 is refused. A body the strict UTF-8 reading accepts (and that holds no
// zero byte, where the conversion stops) must be accepted after the conversion as well: the conversion only swaps
// characters inside texts.
//
// Flags: bit 0 direct for the document's reading.

#include <string>

#include "common/json/json_document.h"
#include "common/json/json_parser.h"
#include "common/text/encoding.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input = fuzz::split_input(data, size, 1);
    if (input.texts.empty()) return 0;
    const std::string_view body = input.text(0);

    detail::JsonTree tree;
    detail::JsonParseFailure failure;
    const bool strict_ok = detail::parse_json_text(body, detail::JsonTextEncoding::utf8, tree, tree.root, failure);
    if (!strict_ok) {
        fuzz::check(failure.error != detail::JsonParseError::none, "failed parse without an error code");
        fuzz::check(failure.offset <= body.size(), "failure offset beyond the text");
    }

    JsonDocument document;
    JsonError error;
    document.parse(utf8_to_gbk(body), input.flag(0), &error, true);
    if (strict_ok && body.find('\0') == std::string_view::npos) {
        JsonDocument direct;
        JsonError direct_error;
        direct.parse(utf8_to_gbk(body), true, &direct_error, true);
        fuzz::check(direct_error.number == 0, "valid UTF-8 JSON refused after conversion to GBK");
    }
    return 0;
}
