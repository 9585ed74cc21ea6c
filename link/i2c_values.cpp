/*
 * Reads field texts as far as they form a number, in base 16 or 10, and clamps the result to the
 * int range; ParsePrefix does the whole scan and the two public functions only choose the base.
 */
#include "link/i2c_values.h"

#include <climits>
#include <cstdint>

namespace nimbra {

namespace {

// Any character that is not a digit keeps the value base, so the final test turns it into -1, and
// so does a digit too large for the base, such as 'a' in base 10.
int DigitValue(char c, int base) {
    int value = base;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}

int ParsePrefix(std::string_view text, int base) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    const std::string_view rest = text.substr(at);
    // The 0x is skipped only when a hex digit follows it, so "0x" or "0xg" alone reads just its
    // leading zero and gives 0.
    if (base == 16 && (rest.starts_with("0x") || rest.starts_with("0X")) && rest.size() > 2 &&
        DigitValue(rest[2], 16) >= 0)
        at += 2;
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        const int digit = DigitValue(text[at], base);
        if (digit < 0) break;
        value = value * base + digit;
        // Capping at INT_MAX + 1 keeps the 64-bit value from overflowing on long texts, yet lets
        // "-2147483648" negate to exactly INT_MIN; larger magnitudes saturate at the checks below.
        if (value > INT_MAX) value = static_cast<std::int64_t>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

int ParseHexPrefix(std::string_view text) {
    return ParsePrefix(text, 16);
}
int ParseDecimalPrefix(std::string_view text) {
    return ParsePrefix(text, 10);
}

}  // namespace nimbra
