#pragma once
// Paths into a tree: after the document's name, a sequence of steps, each a dot
// and a member name, or a decimal index in square brackets ("da.data.list[0]").
// On an object an index names the member whose name is its decimal text.

#include <cstdint>
#include <string_view>

#include "common/json/json_value.h"

namespace detail {

struct JsonPathStep {
    bool is_index = false;
    std::uint32_t index = 0;
    std::string_view name;  // member steps
};

enum class JsonNodeState {
    malformed,    // the path does not follow the form: names nothing
    unreachable,  // a step before the last met a missing, null or non-container node
    missing,      // the parent is a container without that member or element
    found,        // the member or element exists (possibly null or without a value)
};

struct JsonNodeRef {
    JsonNodeState state = JsonNodeState::malformed;
    JsonValue* node = nullptr;    // when found
    JsonValue* parent = nullptr;  // the container holding the node; nullptr for the root
    JsonPathStep last;            // the step from parent to node
    int level = 0;                // steps from the root

    // Exists and is not null.
    bool has_value() const { return state == JsonNodeState::found && node->has_value(); }
};

// Resolves `steps` (the path after the document's name) from `tree`'s root. With
// `first_is_member` the first step is a member name without its leading dot
// ("data.session" for ".data.session"). Names are UTF-8; the result's
// `last.name` points into `steps`.
JsonNodeRef resolve_json_path(JsonTree& tree, std::string_view steps, bool first_is_member = false);

// An element index as the member name it stands for on an object.
std::string_view index_name(std::uint32_t index, char (&buffer)[12]);

}  // namespace detail
