// The simulator's integer options: each is read within its bounds and stored in its own unit.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "sim/sim_options.h"

namespace {

// Runs the option parser over a table of integer options, each with its two accepted bounds, the
// refused values just outside them, and a function that reads the stored field back as a long.
// Values stay text, because that is what the parser takes and what its error message must quote.
// An accepted value must read back as the same number, which checks the unit as well as the range.
struct IntegerOptionCase {
    const char* option;
    std::string lowest, highest;                    // the bounds, both accepted
    std::string below, above;                       // just outside them, refused
    std::function<long(const SimOptions&)> stored;  // what the option set, in its own unit
};

// Whole hours survive the round trip exactly, 3600 seconds giving 1; a remainder would be cut off.
long hours_of(std::chrono::seconds duration)
{
    return std::chrono::duration_cast<std::chrono::hours>(duration).count();
}

TEST(SimOptions, IntegerOptionsKeepTheirBoundsAndUnits)
{
    // long{...} compiles only where the field converts without narrowing; the other integer fields
    // are cast. The upper bound of --update-rate, 2 to the power of 40, needs a long wider than 32
    // bits.
    const IntegerOptionCase cases[] = {
        {"--http-port", "0", "65535", "-1", "65536", [](const SimOptions& o) { return long{o.http_port}; }},
        {"--panda-port", "0", "65535", "-1", "65536", [](const SimOptions& o) { return long{o.panda_port}; }},
        {"--update-rate", "1024", "1099511627776", "1023", "1099511627777",
         [](const SimOptions& o) { return o.update_rate; }},
        {"--huge-bytes", "1024", "1073741824", "1023", "1073741825",
         [](const SimOptions& o) { return static_cast<long>(o.huge_bytes); }},
        {"--code-uses", "0", "1000000", "-1", "1000001",
         [](const SimOptions& o) { return long{o.limits.uses_per_code}; }},
        {"--code-valid-hours", "1", "87600", "0", "87601",
         [](const SimOptions& o) { return hours_of(o.limits.code_validity); }},
        {"--distributor-pool", "-1", "100000000", "-2", "100000001",
         [](const SimOptions& o) { return o.limits.pool_size; }},
        {"--session-ttl", "1", "86400", "0", "86401",
         [](const SimOptions& o) { return static_cast<long>(o.limits.session_ttl.count()); }},
        {"--max-sessions", "1", "10000000", "0", "10000001",
         [](const SimOptions& o) { return static_cast<long>(o.limits.max_sessions); }},
        {"--threads", "1", "512", "0", "513", [](const SimOptions& o) { return long{o.threads}; }},
    };
    for (const IntegerOptionCase& c : cases) {
        SCOPED_TRACE(c.option);
        for (const std::string& value : {c.lowest, c.highest}) {
            // Fresh options for each value, so a number left by the previous parse cannot pass for
            // this one.
            SimOptions options;
            std::string error;
            ASSERT_TRUE(parse_sim_options({c.option, value}, options, error)) << value << ": " << error;
            EXPECT_EQ(c.stored(options), std::stol(value));
        }
        // Besides the neighbours of the bounds, text that is not wholly a number must fail. For
        // --code-uses, 12 would be in range, so "12x" is refused for its last letter alone.
        for (const std::string& value : {c.below, c.above, std::string("12x"), std::string(""), std::string("-")}) {
            SimOptions options;
            std::string error;
            EXPECT_FALSE(parse_sim_options({c.option, value}, options, error)) << value;
            // The message repeats the value unchanged, as in "bad value for --threads: 513"; for
            // an empty value it ends after the colon and space.
            EXPECT_EQ(error, std::string("bad value for ") + c.option + ": " + value);
        }
    }
}

}  // namespace
