/*
 * Splits a command line into the arguments after the program path, and builds such a line from
 * argc and argv. The splitting steps over two-byte characters as units.
 */
#include "updater/command_line.h"

namespace {

// Control bytes separate as a space does; the unsigned cast keeps bytes from 0x80 up, negative in
// a signed char, from counting as separators.
bool is_separator(char byte) { return static_cast<unsigned char>(byte) < '!'; }
bool is_lead_byte(char byte) { return static_cast<unsigned char>(byte) >= 0x80; }

// The length of the character at `at`: two bytes after a lead byte, unless
// that byte is the last one.
std::size_t character_length(std::string_view text, std::size_t at)
{
    // The second byte is taken whatever its value, so a quote there, as in 0x81 0x22, ends
    // nothing.
    return is_lead_byte(text[at]) && at + 1 < text.size() ? 2 : 1;
}

// The position after the program path.
std::size_t after_program_path(std::string_view line)
{
    std::size_t at = 0;
    if (!line.empty() && line[0] == '"') {
        for (at = 1; at < line.size(); at += character_length(line, at))
            if (line[at] == '"') return at + 1;
        // Without a closing quote the whole line is the path and no arguments remain.
        return line.size();
    }
    for (; at < line.size(); at += character_length(line, at))
        if (line[at] == ' ') return at;
    return line.size();
}

}  // namespace

std::vector<std::string> command_line_arguments(std::string_view line)
{
    std::vector<std::string> arguments;
    std::size_t at = after_program_path(line);
    while (at < line.size()) {
        if (is_separator(line[at])) {
            ++at;
            continue;
        }
        std::string argument;
        // A quote also ends an unquoted argument, so a"b c"d gives a, b c and d, and "" gives an
        // empty argument.
        if (line[at] == '"') {
            for (++at; at < line.size() && line[at] != '"';) {
                const std::size_t length = character_length(line, at);
                argument.append(line.substr(at, length));
                at += length;
            }
            if (at < line.size()) ++at;  // the closing quote
        } else {
            while (at < line.size() && !is_separator(line[at]) && line[at] != '"') {
                const std::size_t length = character_length(line, at);
                argument.append(line.substr(at, length));
                at += length;
            }
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::string rebuilt_command_line(int argc, const char* const* argv)
{
    // With argc 0 the line is just two quotes, which splits into no arguments.
    std::string line = "\"";
    // A quote inside the path would end the quoted path early.
    for (const char* byte = argc > 0 ? argv[0] : ""; *byte != '\0'; ++byte)
        if (*byte != '"') line += *byte;
    line += '"';
    for (int index = 1; index < argc; ++index) {
        line += ' ';
        line += argv[index];
    }
    return line;
}
