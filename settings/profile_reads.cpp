/*
 * Turns the raw value text an IniDocument finds into the int or the length-limited string a caller
 * asks for, or into the caller's default when the key is missing. A matching pair of quotes around
 * a value is stripped before it is parsed.
 */
#include "settings/profile_reads.h"

#include <cstdint>

#include "settings/ascii_text.h"

namespace nimbra {

int ParseLeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsIniBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Unsigned 32-bit arithmetic makes overflow wrap instead of being undefined: "4294967297"
    // gives 1, and "-1" becomes 0u - 1, which converts back to -1.
    std::uint32_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10u + static_cast<std::uint32_t>(text[i] - '0');
    }
    if (negative) magnitude = 0u - magnitude;
    return static_cast<std::int32_t>(magnitude);
}

std::string_view WithoutQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

int ReadProfileInt(const IniDocument& document, std::string_view section, std::string_view key,
                   int defaultValue) {
    const auto value = document.Find(section, key);
    return value ? ParseLeadingInt(WithoutQuotes(*value)) : defaultValue;
}

std::string ReadProfileString(const IniDocument& document, std::string_view section, std::string_view key,
                              std::string_view defaultText, std::size_t size) {
    if (size == 0) return {};
    std::string_view text;
    if (const auto value = document.Find(section, key)) {
        text = WithoutQuotes(*value);
    } else {
        // For an all-space default, find_last_not_of gives npos and npos + 1 wraps to 0, so "   "
        // reads as an empty text.
        text = defaultText.substr(0, defaultText.find_last_not_of(' ') + 1);
    }
    return std::string(text.substr(0, size - 1));
}

}  // namespace nimbra
