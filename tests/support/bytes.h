/*
 * Concat joins byte vectors, in the order given, into one; an empty list gives an empty vector.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace nimbra::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace nimbra::testing
