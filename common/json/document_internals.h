#pragma once
// Shared by the sources of JsonDocument.

#include <utility>

#include "common/json/json_document.h"
#include "common/json/json_path.h"
#include "common/json/text_bridge.h"

namespace detail {

// Runs an operation so that nothing it throws (allocation failures) leaves it:
// the fallback, the empty value of the result kind, is returned instead.
template <typename T, typename Body>
T guarded(T fallback, Body&& body)
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return fallback;
    }
}

}  // namespace detail

// The opening of every operation that takes a path: the caller's GBK path as
// UTF-8, resolved, and the operation run on it under guarded.
template <typename T, typename Body>
T JsonDocument::at_path(std::string_view path, T fallback, Body&& body) const
{
    if (!engine_) return fallback;  // a document without a value: every path names nothing
    return detail::guarded(std::move(fallback), [&]() -> T {
        detail::UnicodeArgument unicode(path);
        return std::forward<Body>(body)(locate(unicode.view()));
    });
}
