// URL, header and cookie text operations, one table per operation.

#include <gtest/gtest.h>

#include <string>

#include "common/http/http_text.h"

namespace {

struct BetweenCase {
    std::string text, start, end, expected;
};

// The result runs from the first start marker to the next end marker after it. "#引号" in a marker
// stands for a double quote, so `k=#引号` finds `k="` and the text up to the next quote is v1. A
// missing marker and an empty stretch both give "", so callers can't tell them apart.
TEST(TextBetween, Cases)
{
    const BetweenCase cases[] = {
        {"a<b>c", "<", ">", "b"},
        {"k=\"v1\" k=\"v2\"", "k=#引号", "#引号", "v1"},  // quote marker on both sides
        {"x:\"abc\"def\"", ":", "#引号", ""},             // end marker right after the start
        {"<a><b>", "<", ">", "a"},
        {"no start here", "[", "]", ""},
        {"[no end", "[", "]", ""},
        {"]before[", "[", "]", ""},  // an end marker before the start does not count
        {"中<文>", "<", ">", "文"},
    };
    for (const BetweenCase& c : cases) {
        EXPECT_EQ(text_between(c.text, c.start, c.end), c.expected) << c.text;
    }
}

// The search has to step over whole characters. Compared byte by byte, the first text would appear
// to contain "[" and give "a" instead of nothing.
TEST(TextBetween, NeverMatchesTheSecondByteOfATwoByteCharacter)
{
    // "\xB0\x5B" is one GBK character whose second byte is "[".
    EXPECT_EQ(text_between("\xB0\x5B"
                           "a]",
                           "[", "]"),
              "");
    // The search goes on after the two-byte character and finds the real "[" at the third byte; a
    // bytewise search would return "[a".
    EXPECT_EQ(text_between("\xB0\x5B"
                           "[a]",
                           "[", "]"),
              "a");
}

// Only the text ahead of the marker is returned. A missing marker gives "", not the whole text,
// just as a leading marker does.
TEST(TextBefore, Cases)
{
    EXPECT_EQ(text_before("Set-Cookie: a=1", ": "), "Set-Cookie");
    EXPECT_EQ(text_before("no marker", ": "), "");
    EXPECT_EQ(text_before(": leading", ": "), "");
}

// Both functions split at the first colon and trim spaces around their part, so "  Host :  a  "
// gives "Host" and "a". Without a colon, both parts are empty.
TEST(HeaderNameAndValue, Cases)
{
    struct Case {
        std::string line, name, value;
    };
    const Case cases[] = {
        {"Accept: */*", "Accept", "*/*"},
        {"  Host :  a  ", "Host", "a"},
        {"Referer: http://h:81/x", "Referer", "http://h:81/x"},  // later colons stay
        {"no colon", "", ""},
        {":", "", ""},
        {"X:\tv\t", "X", "\tv\t"},          // tabs are not spaces
        {"X:\xA1\xA1v\xA1\xA1", "X", "v"},  // full-width spaces are
    };
    for (const Case& c : cases) {
        EXPECT_EQ(header_name(c.line), c.name) << c.line;
        EXPECT_EQ(header_value(c.line), c.value) << c.line;
    }
}

// Only the first byte is looked at, and only a lowercase letter changes. The lead byte of a
// two-byte character must pass through untouched, and the "x" after it is not raised in its place.
TEST(CapitalizeFirst, Cases)
{
    EXPECT_EQ(capitalize_first("accept"), "Accept");
    EXPECT_EQ(capitalize_first("Accept"), "Accept");
    EXPECT_EQ(capitalize_first("1abc"), "1abc");
    EXPECT_EQ(capitalize_first(""), "");
    EXPECT_EQ(capitalize_first("\xB0\xA1x"), "\xB0\xA1x");
}

// The first letter of each hyphen-separated part of a name is raised and the others keep their
// case, so "content-TYPE" becomes "Content-TYPE". Lines without a colon, blank ones included, are
// dropped, and the kept lines are joined by CRLF with none at the end: in the first case "foo"
// disappears.
TEST(NormalizeHeaderNames, Cases)
{
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"accept: x\r\n\r\nfoo\r\ncontent-type: y", "Accept: x\r\nContent-Type: y"},
        {"content-TYPE: a", "Content-TYPE: a"},
        {"x-requested-with: XMLHttpRequest", "X-Requested-With: XMLHttpRequest"},
        {"user-agent: a: b\r\n", "User-Agent: a: b"},  // rest of the line byte for byte
        {"no colon at all\r\n\r\n", ""},
        {"", ""},
        {"\r\nreferer: http://h/", "Referer: http://h/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalize_header_names(c.in), c.out) << c.in;
    }
}

TEST(UrlParts, Cases)
{
    struct Case {
        std::string url, host, host_with_port;
        int port;
        std::string path;
    };
    const Case cases[] = {
        {"HTTP://Alpha.Beta:8080/x", "alpha.beta", "alpha.beta:8080", 8080, "/x"},
        {"HTTPS://Host/x", "host", "host", 443, "/x"},
        {"https://h/", "h", "h", 443, "/"},
        {"h/p", "h", "h", 80, "/p"},
        {"http://host:8080/a/b?c=1", "host", "host:8080", 8080, "/a/b?c=1"},
        {"http://host", "host", "host", 80, "/"},
        {"http://h/a?b=1#c", "h", "h", 80, "/a?b=1#c"},
        {"http://h?q=1", "h?q=1", "h?q=1", 80, "/"},
        {"http://H/MiXed/Case", "h", "h", 80, "/MiXed/Case"},
        {"http://h:/x", "h", "h:", 0, "/x"},  // empty port reads as 0: the default
        {"h/p?u=http://other/", "h", "h", 80, "/p?u=http://other/"},
        {"http://h:4294967376/x", "h", "h:4294967376", 1000000, "/x"},  // saturates, never wraps into range
    };
    for (const Case& c : cases) {
        EXPECT_EQ(url_host(c.url), c.host) << c.url;
        EXPECT_EQ(url_host(c.url, true), c.host_with_port) << c.url;
        EXPECT_EQ(url_port(c.url), c.port) << c.url;
        EXPECT_EQ(url_path(c.url), c.path) << c.url;
    }
}

// request_address fills in what a connection needs, so an empty port becomes 443 for https, where
// url_port reports 0. `secure` needs the real scheme, while the default port follows from the
// leading letters alone, as "httpsite/p" shows.
TEST(RequestAddress, ReadsTheUrlByTheRulesAbove)
{
    struct Case {
        std::string url;
        bool secure;
        std::string host;
        int port;
        std::string target;
    };
    const Case cases[] = {
        {"HTTPS://Host/x", true, "host", 443, "/x"},
        {"https://h:/x", true, "h", 443, "/x"},         // port 0: the scheme's default
        {"httpsite/p", false, "httpsite", 443, "/p"},   // 443 for any address beginning "https"
        {"h:8080/p#x?y", false, "h", 8080, "/p#x?y"},   // the target keeps everything after "#"
        {"http://h?q=1:81", false, "h?q=1", 81, "/"},   // "?" before the first "/" is host
        {"http://h:99999/x", false, "h", 99999, "/x"},  // out of range: the connection refuses it
    };
    for (const Case& c : cases) {
        const HttpAddress address = request_address(c.url);
        EXPECT_EQ(address.secure, c.secure) << c.url;
        EXPECT_EQ(address.host, c.host) << c.url;
        EXPECT_EQ(address.port, c.port) << c.url;
        EXPECT_EQ(address.target, c.target) << c.url;
        // Host and target must agree with the single-part functions, so a change to one side alone
        // fails here. The port isn't compared, because the two differ on an empty one.
        EXPECT_EQ(address.host, url_host(c.url)) << c.url;
        EXPECT_EQ(address.target, url_path(c.url)) << c.url;
    }
}

// Each matching line gives its text up to the first ";", trimmed, so attributes such as path are
// lost. The items are joined by "; " in block order, and a block need not begin with a status
// line.
TEST(CollectSetCookies, Cases)
{
    struct Case {
        std::string block, cookies;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nSet-Cookie: sid=9; path=/\r\nSet-Cookie: u=2\r\n\r\n", "sid=9; u=2"},
        {"HTTP/1.1 200 OK\r\nset-cookie: a=1\r\n", ""},  // only the exact name counts
        {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n", ""},
        {"", ""},
        {"Set-Cookie: k=v; Path=/\r\nX: y\r\nSet-Cookie: m=n", "k=v; m=n"},
        {"Set-Cookie:  spaced=1 \r\n", "spaced=1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(collect_set_cookies(c.block), c.cookies) << c.block;
    }
}

// The name ends at the first "=" and is trimmed; an item without "=" is a name as a whole.
TEST(CookieName, Cases)
{
    EXPECT_EQ(cookie_name(" a =1"), "a");
    EXPECT_EQ(cookie_name("flag"), "flag");
    EXPECT_EQ(cookie_name(" flag "), "flag");
    EXPECT_EQ(cookie_name("a=b=c"), "a");
}

// New items come first, followed by old ones whose name has not appeared yet: "a=1; b=2" with
// "b=3; c=4" gives "b=3; c=4; a=1". A new "b=deleted" removes the old b and is itself left out of
// the result, though it stays in new_cookies.
TEST(MergeCookies, Cases)
{
    struct Case {
        std::string old_cookies, new_cookies, merged, new_after;
    };
    const Case cases[] = {
        {"a=1; b=2", "b=3; c=4", "b=3; c=4; a=1", "b=3; c=4"},
        {"a=1; b=2", "b=deleted", "a=1", "b=deleted"},
        {"a=1;", "", "a=1", ""},
        {"", "x=1", "x=1", "x=1"},
        {"a=1; a=2", "", "a=1", ""},  // only the first old item of a name survives
        {"  a=1  ", " b=2; ", "b=2; a=1", "b=2; "},
        {"a=1; b=2; a=1", "c=3", "c=3; a=1; b=2", "c=3"},
        {"ab=deleted", "", "", ""},
        {"x", "", "x", ""},          // shorter than "=deleted" stays
        {"; a=1", "", "; a=1", ""},  // an empty first item keeps its separator
    };
    for (const Case& c : cases) {
        // merge_cookies changes both arguments, so it works on copies. The first ends up equal to
        // the returned text; the second loses its leading space but keeps a trailing "; ".
        std::string old_cookies = c.old_cookies;
        std::string new_cookies = c.new_cookies;
        EXPECT_EQ(merge_cookies(old_cookies, new_cookies), c.merged) << c.old_cookies;
        EXPECT_EQ(old_cookies, c.merged) << c.old_cookies;
        EXPECT_EQ(new_cookies, c.new_after) << c.old_cookies;
    }
}

// The first of equal items stays in its place, and comparison is case-sensitive. "a,b,,b," splits
// into a, b, empty, b, empty; the later b and the second empty item go, leaving "a,b,", whose last
// comma stands before the kept empty item.
TEST(RemoveDuplicateItems, Cases)
{
    EXPECT_EQ(remove_duplicate_items("x; y; x", "; "), "x; y");
    EXPECT_EQ(remove_duplicate_items("", "; "), "");
    EXPECT_EQ(remove_duplicate_items("a,b,,b,", ","), "a,b,");
    EXPECT_EQ(remove_duplicate_items("X; x", "; "), "X; x");
    EXPECT_EQ(remove_duplicate_items(",a,,a", ","), ",a");  // a leading empty item is an item too
}

}  // namespace
