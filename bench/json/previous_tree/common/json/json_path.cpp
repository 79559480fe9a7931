/*
 * Follows a textual path such as .a[0].b down a value tree and reports where it ends. One step at
 * a time is cut off the front of the path and applied to the current node. The walk ends with a
 * found node, with a missing child whose parent and step are still known, or as unreachable when
 * steps go on below a missing or scalar node. A malformed path gives a default reference, and no
 * path creates a node.
 */
#include "common/json/json_path.h"

#include <charconv>

namespace detail {

namespace {

// Reads the next step from `rest`; false at the end or when the path is malformed.
bool next_step(std::string_view& rest, JsonPathStep& step, bool& malformed, bool dot_implied = false)
{
    if (rest.empty()) return false;
    if (dot_implied || rest.front() == '.') {
        std::size_t start = dot_implied ? 0 : 1;
        std::size_t end = rest.find_first_of(".[]", start);
        if (end == std::string_view::npos) end = rest.size();
        // An empty name, or one that runs into a stray bracket, is malformed: "..a", "a]" and a
        // trailing "." all stop here.
        if (end == start || (end < rest.size() && rest[end] == ']')) {
            malformed = true;
            return false;
        }
        step = {false, 0, rest.substr(start, end - start)};
        rest.remove_prefix(end);
        return true;
    }
    if (rest.front() == '[') {
        std::size_t close = rest.find(']');
        std::string_view digits = rest.substr(1, close == std::string_view::npos ? 0 : close - 1);
        std::uint64_t index = 0;
        // Ten digits reach at most 9999999999, well inside 64 bits, so the range check below sees
        // the true index; a longer run may wrap but is already invalid.
        bool valid = close != std::string_view::npos && !digits.empty() && digits.size() <= 10;
        for (char c : digits) {
            if (c < '0' || c > '9') valid = false;
            index = index * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (!valid || index > 4294967294ULL) {  // the largest array index a script allows
            malformed = true;
            return false;
        }
        step = {true, static_cast<std::uint32_t>(index), {}};
        rest.remove_prefix(close + 1);
        return true;
    }
    malformed = true;
    return false;
}

}  // namespace

std::string_view index_name(std::uint32_t index, char (&buffer)[12])
{
    auto written = std::to_chars(buffer, buffer + sizeof buffer, index);
    return {buffer, static_cast<std::size_t>(written.ptr - buffer)};
}

JsonNodeRef resolve_json_path(JsonValue& root, std::string_view steps, bool first_is_member)
{
    JsonNodeRef ref;
    ref.state = JsonNodeState::found;
    ref.node = &root;
    JsonPathStep step;
    bool malformed = false;
    // Lets the path start with a bare name, "a.b" for ".a.b"; later steps need their dot.
    bool dot_implied = first_is_member;
    while (next_step(steps, step, malformed, dot_implied)) {
        dot_implied = false;
        ++ref.level;
        if (ref.state != JsonNodeState::found || !ref.node->is_container()) {
            // Keep reading so that a malformed tail still makes the whole path malformed.
            ref.state = JsonNodeState::unreachable;
            ref.node = nullptr;
            ref.parent = nullptr;
            continue;
        }
        ref.parent = ref.node;
        ref.last = step;
        JsonContainer& container = *ref.parent->container;
        JsonValue* child = nullptr;
        if (ref.parent->kind == JsonKind::array) {
            if (step.is_index && step.index < container.items.size()) child = &container.items[step.index];
        } else {
            char buffer[12];
            // An index applied to an object is looked up as its decimal name, so [7] finds the
            // member "7".
            child = container.find(step.is_index ? index_name(step.index, buffer) : step.name);
        }
        ref.node = child;
        ref.state = child ? JsonNodeState::found : JsonNodeState::missing;
    }
    if (malformed) return JsonNodeRef{};
    return ref;
}

}  // namespace detail
