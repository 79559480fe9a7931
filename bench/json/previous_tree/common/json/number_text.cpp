/*
 * Turns a double into the text a script would show for it. Special values, zero and whole numbers
 * below 2^53 are answered directly. The rest are split into their shortest digits and a decimal
 * exponent, which together choose between plain and exponent notation. The text is appended, so
 * what the string already holds stays.
 */
#include "common/json/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace detail {

void append_number_text(double value, std::string& out)
{
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }
    if (value == 0) {  // minus zero included
        out += '0';
        return;
    }
    if (value < 0) {
        out += '-';
        value = -value;
    }

    // Whole numbers below 2^53 are the common case and need no digit search.
    if (value < 9007199254740992.0 && value == std::floor(value)) {
        char buffer[24];
        auto written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
        out.append(buffer, written.ptr);
        return;
    }

    // Shortest round-trip digits in the form d.ddde±x, then laid out by the
    // ECMAScript rules with k digits and decimal exponent n.
    char scientific[40];
    auto written = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
    const char* end = written.ptr;
    const char* exponent_mark = scientific;
    while (exponent_mark < end && *exponent_mark != 'e') ++exponent_mark;

    // Shortest digits of a double number at most 17, so the buffer has room.
    char digits[24];
    int k = 0;
    for (const char* p = scientific; p < exponent_mark; ++p) {
        if (*p != '.') digits[k++] = *p;
    }
    const char* exponent_text = exponent_mark + 1;
    if (*exponent_text == '+') ++exponent_text;  // from_chars takes a minus sign only
    int exponent_value = 0;
    std::from_chars(exponent_text, end, exponent_value);
    // n is where the decimal point falls, counted from the first digit: 1234.5 is 1.2345e+03, so k
    // is 5 and n is 4, and the second branch puts the point after "1234".
    int n = exponent_value + 1;

    // 1e20 has k 1 and n 21, giving "1" and 20 zeros; 1e21 has n 22 and goes to the exponent form.
    if (k <= n && n <= 21) {
        out.append(digits, static_cast<std::size_t>(k));
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out.append(digits, static_cast<std::size_t>(n));
        out += '.';
        out.append(digits + n, static_cast<std::size_t>(k - n));
    } else if (-6 < n && n <= 0) {
        // 0.00015 has digits "15" and n -3, so three zeros go between the point and the digits.
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out.append(digits, static_cast<std::size_t>(k));
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits + 1, static_cast<std::size_t>(k - 1));
        }
        int exponent = n - 1;
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        char buffer[8];
        auto exponent_end = std::to_chars(buffer, buffer + sizeof buffer, std::abs(exponent));
        out.append(buffer, exponent_end.ptr);
    }
}

std::string number_text(double value)
{
    std::string out;
    append_number_text(value, out);
    return out;
}

}  // namespace detail
