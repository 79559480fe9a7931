// The memory probe's parser: the project's JsonDocument.

#include "bench/json/json_probe_parser.h"
#include "common/json/json_document.h"

int parse_and_count(const std::string& text)
{
    JsonDocument document;
    if (!document.parse(text)) return -1;
    const int items = document.count();
    if (items == 0 && document.exists("0")) return 1;
    return items;
}
