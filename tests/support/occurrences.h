#pragma once

#include <cstddef>
#include <string>

namespace nimbra::testing {

// How often part stands in text, counting non-overlapping places.
inline std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

}  // namespace nimbra::testing
