/*
 * Provides the byte-level helpers for profile names: trimming blanks at both ends, and an equality
 * that folds only ASCII letters.
 */
#include "settings/ascii_text.h"

#include <algorithm>

namespace nimbra {

namespace {

char ToAsciiLower(char c) {
    // Bytes outside A to Z, non-ASCII ones included, pass unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool IsIniBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimIniBlanks(std::string_view text) {
    while (!text.empty() && IsIniBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsIniBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Strings of different length are never equal.
    return std::ranges::equal(a, b, [](char x, char y) { return ToAsciiLower(x) == ToAsciiLower(y); });
}

}  // namespace nimbra
