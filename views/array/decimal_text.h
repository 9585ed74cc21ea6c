#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace nimbra {

// Numbers written into texts that are refilled on every cycle: the text keeps its storage, so a cycle
// formats without allocating.
inline void AppendDecimal(std::string& text, std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

inline void AssignDecimal(std::string& text, std::int64_t value) {
    text.clear();
    AppendDecimal(text, value);
}

}  // namespace nimbra
