#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "settings/ini_document.h"

namespace nimbra {

// The decimal number at the start of the text: blanks skipped, then an optional sign, then digits; 0
// when no digit follows. Digits beyond the range of int wrap around modulo 2^32, as the platform's
// conversion does.
int ParseLeadingInt(std::string_view text);

// A value enclosed in a matching pair of single or double quotes reads without them.
std::string_view WithoutQuotes(std::string_view value);

// The integer read: the value's leading number, the default when the section or the key is missing.
int ReadProfileInt(const IniDocument& document, std::string_view section, std::string_view key,
                   int defaultValue);

// The text read, cut to size - 1 characters as if it went into a buffer of that size with its
// terminating zero: the value, or the default (without its trailing spaces) when the key is missing.
std::string ReadProfileString(const IniDocument& document, std::string_view section, std::string_view key,
                              std::string_view defaultText, std::size_t size);

}  // namespace nimbra
