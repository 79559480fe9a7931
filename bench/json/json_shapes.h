#pragma once
// JSON texts of about a given size in the shapes that cost a tree the most
// memory per byte of text: many tiny containers, many short texts, deep
// nesting, and one object with very many members.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace json_shapes {

struct Shape {
    std::string_view name;
    std::string (*make)(std::size_t bytes);
};

// "[" + items joined by "," + "]", with items from `item(i)` until the text reaches `bytes`.
template <typename Item>
std::string array_of(std::size_t bytes, Item item)
{
    std::string text = "[";
    text.reserve(bytes + 64);
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        if (i > 0) text += ',';
        text += item(i);
    }
    text += ']';
    return text;
}

inline std::string small_objects(std::size_t bytes)
{
    return array_of(bytes, [](std::size_t) { return std::string_view(R"({"a":1})"); });
}

inline std::string empty_objects(std::size_t bytes)
{
    return array_of(bytes, [](std::size_t) { return std::string_view("{}"); });
}

inline std::string short_strings(std::size_t bytes)
{
    return array_of(bytes, [](std::size_t) { return std::string_view(R"("a")"); });
}

inline std::string empty_strings(std::size_t bytes)
{
    return array_of(bytes, [](std::size_t) { return std::string_view(R"("")"); });
}

inline std::string small_numbers(std::size_t bytes)
{
    return array_of(bytes, [](std::size_t) { return std::string_view("0"); });
}

// Arrays nested 500 deep, one after another.
inline std::string deep_arrays(std::size_t bytes)
{
    const std::string nest = std::string(500, '[') + std::string(500, ']');
    return array_of(bytes, [&nest](std::size_t) { return std::string_view(nest); });
}

// Objects nested 500 deep through a member with an empty name.
inline std::string deep_objects(std::size_t bytes)
{
    std::string nest;
    for (int i = 0; i < 500; ++i) nest += R"({"":)";
    nest += "0";
    nest += std::string(500, '}');
    return array_of(bytes, [&nest](std::size_t) { return std::string_view(nest); });
}

// One object whose members have short distinct names.
inline std::string many_members(std::size_t bytes)
{
    std::string text = "{";
    text.reserve(bytes + 64);
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        if (i > 0) text += ',';
        text += '"' + std::to_string(i) + "\":0";
    }
    text += '}';
    return text;
}

inline const std::vector<Shape>& all()
{
    static const std::vector<Shape> shapes = {
        {"small_objects", small_objects}, {"empty_objects", empty_objects}, {"short_strings", short_strings},
        {"empty_strings", empty_strings}, {"small_numbers", small_numbers}, {"deep_arrays", deep_arrays},
        {"deep_objects", deep_objects},   {"many_members", many_members},
    };
    return shapes;
}

}  // namespace json_shapes
