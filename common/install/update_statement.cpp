#include "common/install/update_statement.h"

#include <charconv>
#include <vector>

namespace {

// The value of the line "<key> <value>", when the line is one.
std::optional<std::string_view> value_of(std::string_view line, std::string_view key)
{
    if (line.size() <= key.size() + 1 || !line.starts_with(key) || line[key.size()] != ' ') return std::nullopt;
    const std::string_view value = line.substr(key.size() + 1);
    if (value.front() == ' ') return std::nullopt;  // one blank after the key, not more
    for (const char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    return value;
}

bool is_lower_hex_digest(std::string_view text)
{
    if (text.size() != 64) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::optional<std::uint64_t> decimal(std::string_view text)
{
    if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string update_statement_text(const UpdateStatement& statement)
{
    return std::string(update_statement_first_line) + "\nname " + statement.name + "\nversion " + statement.version +
           "\nlength " + std::to_string(statement.length) + "\nsha256 " + statement.sha256 + "\n";
}

std::optional<UpdateStatement> parse_update_statement(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;  // the last line has its line feed too
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (lines.size() != 5 || lines[0] != update_statement_first_line) return std::nullopt;
    const auto name = value_of(lines[1], "name");
    const auto version = value_of(lines[2], "version");
    const auto length_text = value_of(lines[3], "length");
    const auto sha256 = value_of(lines[4], "sha256");
    if (!name || !version || !length_text || !sha256 || !is_lower_hex_digest(*sha256)) return std::nullopt;
    const auto length = decimal(*length_text);
    if (!length) return std::nullopt;
    return UpdateStatement{std::string(*name), std::string(*version), *length, std::string(*sha256)};
}
