#pragma once
// The update statement: the short text a publisher signs instead of the file
// alone, so that a signature vouches for one build under one name and one
// version. Its bytes, UTF-8 with a line feed after every line:
//
//   marvoli update statement 1
//   name <the stem the update is saved under, as data.name gives it>
//   version <the version, as data.version gives it>
//   length <the file's length in bytes, decimal, no leading zero>
//   sha256 <the file's SHA-256, 64 lower-case hex digits>
//
// Nothing else: no blank lines, no carriage returns, no other fields, each
// key followed by exactly one blank and a value that is not empty and does
// not begin with a blank.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view update_statement_first_line = "marvoli update statement 1";

struct UpdateStatement {
    std::string name;  // UTF-8
    std::string version;
    std::uint64_t length = 0;
    std::string sha256;  // lower-case hex
};

// The statement's bytes, as above.
std::string update_statement_text(const UpdateStatement& statement);

// The statement these bytes hold; nothing when they are not exactly of the form above.
std::optional<UpdateStatement> parse_update_statement(std::string_view text);
