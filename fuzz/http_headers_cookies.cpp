// normalize_header_names over header blocks and merge_cookies over cookie lists,
// both taken from answers. Normalising twice must change nothing more; a merge
// must leave its result in the old list, drop every item set to "deleted" and
// hold no item twice.
//
// Texts: the header block (also the sent cookies), the answer's cookies.

#include <string>

#include "common/http/http_text.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/repeated_items.h"

namespace {

constexpr std::string_view cookie_separator = "; ";

bool has_deleted_item(std::string_view cookies)
{
    constexpr std::string_view deleted = "=deleted";
    for (std::size_t at = cookies.find(deleted); at != std::string_view::npos; at = cookies.find(deleted, at + 1)) {
        const std::size_t end = at + deleted.size();
        if (end == cookies.size() || cookies.substr(end, cookie_separator.size()) == cookie_separator) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input = fuzz::split_input(data, size, 2);
    if (input.texts.empty()) return 0;

    const std::string normalized = normalize_header_names(input.text(0));
    fuzz::check(normalize_header_names(normalized) == normalized, "normalising twice changes the headers");

    std::string old_cookies(input.text(0));
    std::string new_cookies(input.text(1));
    const std::string merged = merge_cookies(old_cookies, new_cookies);
    fuzz::check(merged == old_cookies, "merge result not left in the old list");
    fuzz::check(!has_deleted_item(merged), "a deleted cookie survives the merge");
    fuzz::check(!fuzz::has_repeated_item(merged, cookie_separator), "a cookie item appears twice");
    return 0;
}
