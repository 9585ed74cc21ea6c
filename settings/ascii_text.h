#pragma once

#include <string_view>

namespace nimbra {

// The blanks that the profile format trims around section names, key names and values.
bool IsIniBlank(char c);
std::string_view TrimIniBlanks(std::string_view text);

// Section and key names match without regard to the case of ASCII letters; other bytes must be equal.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace nimbra
