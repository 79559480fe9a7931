// One measurement of the JSON tree's memory, in a process of its own so that
// its peak is this document's alone: builds a text of the given shape and size,
// parses it into a JsonDocument, destroys the document, and prints one line:
//   <shape> <text bytes> <root items> <peak bytes> <held bytes after the destruction>
// Peak and held are resident memory above what the process held with the text
// built, read from /proc/self/status (the peak is reset first through
// /proc/self/clear_refs).
//
// The same source is built twice, each time with one parser behind
// `parse_and_count` (json_probe_parser.h): the project's JsonDocument and the
// nlohmann/json peer (json_memory_bench runs both).

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "bench/json/json_probe_parser.h"
#include "bench/json/json_shapes.h"

namespace {

// A "VmRSS:"-style line of /proc/self/status, in bytes.
long long status_bytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) return std::atoll(line.c_str() + prefix.size()) * 1024;
    }
    return -1;
}

bool reset_peak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

std::optional<json_shapes::Shape> shape_named(const std::string& name)
{
    for (const json_shapes::Shape& shape : json_shapes::all()) {
        if (shape.name == name) return shape;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <shape> <megabytes>\n", argv[0]);
        return 2;
    }
    const std::optional<json_shapes::Shape> shape = shape_named(argv[1]);
    if (!shape) {
        std::fprintf(stderr, "unknown shape %s\n", argv[1]);
        return 2;
    }
    const std::string text = shape->make(static_cast<std::size_t>(std::atof(argv[2]) * 1024 * 1024));
    if (!reset_peak()) {
        std::fprintf(stderr, "cannot reset the peak through /proc/self/clear_refs\n");
        return 1;
    }
    const long long before = status_bytes("VmRSS");
    const int items = parse_and_count(text);
    if (items < 0) {
        std::fprintf(stderr, "the %s text did not parse\n", argv[1]);
        return 1;
    }
    const long long peak = status_bytes("VmHWM");
    const long long after = status_bytes("VmRSS");
    std::printf("%s %zu %d %lld %lld\n", argv[1], text.size(), items, peak - before, after - before);
    return 0;
}
