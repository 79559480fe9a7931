#pragma once
// Shared by the sources of JsonDocument.

#include <utility>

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
