// The update statement's text form: exactly five lines of "key value", each
// ended by a line feed; anything else is no statement.

#include <gtest/gtest.h>

#include <string>

#include "common/install/update_statement.h"

namespace {

const std::string digest = "06eb256546e557c5c25fb7d90e711aba56921e274cefd278c5f0db79568ef956";
const std::string well_formed =
    "marvoli update statement 1\nname 新版\nversion 2.03\nlength 17688\nsha256 " + digest + "\n";

TEST(UpdateStatement, ReadsTheFiveFieldsAndWritesTheSameBytes)
{
    const auto statement = parse_update_statement(well_formed);
    ASSERT_TRUE(statement.has_value());
    EXPECT_EQ(statement->name, "新版");
    EXPECT_EQ(statement->version, "2.03");
    EXPECT_EQ(statement->length, 17688u);
    EXPECT_EQ(statement->sha256, digest);
    EXPECT_EQ(update_statement_text(*statement), well_formed);
}

struct Malformed {
    const char* name;
    std::string text;
};

class MalformedStatement : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedStatement, IsNoStatement) { EXPECT_FALSE(parse_update_statement(GetParam().text).has_value()); }

std::string with(const std::string& from, const std::string& to)
{
    std::string text = well_formed;
    text.replace(text.find(from), from.size(), to);
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedStatement,
    ::testing::Values(Malformed{"no_last_line_feed", well_formed.substr(0, well_formed.size() - 1)},
                      Malformed{"another_form", with("statement 1", "statement 2")},
                      Malformed{"extra_field", well_formed + "channel beta\n"},
                      Malformed{"fields_swapped", with("name 新版\nversion 2.03", "version 2.03\nname 新版")},
                      Malformed{"empty_name", with("name 新版", "name ")},
                      Malformed{"two_blanks", with("version 2.03", "version  2.03")},
                      Malformed{"carriage_return", with("version 2.03", "version 2.03\r")},
                      Malformed{"leading_zero", with("length 17688", "length 017688")},
                      Malformed{"length_not_a_number", with("length 17688", "length 17688b")},
                      Malformed{"length_past_64_bits", with("length 17688", "length 18446744073709551616")},
                      Malformed{"upper_case_digest", with(digest, "06EB" + digest.substr(4))},
                      Malformed{"short_digest", with(digest, digest.substr(1))}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
