// The memory probe's parser: nlohmann/json, the peer the tree is measured against.

#include <nlohmann/json.hpp>

#include "bench/json/json_probe_parser.h"

int parse_and_count(const std::string& text)
{
    const nlohmann::json tree = nlohmann::json::parse(text, nullptr, false);
    if (tree.is_discarded()) return -1;
    return static_cast<int>(tree.size());
}
