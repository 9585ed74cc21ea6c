#pragma once

#include <cstdint>

namespace nimbra {

// The device and the user's boxes can put any 32-bit number into a cell's arithmetic. Sums, differences
// and products wrap around in two's complement the way 32-bit hardware arithmetic does, so no value can
// make the arithmetic undefined.
constexpr std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t WrappingSubtract(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// |value| as an unsigned number: the magnitude of INT32_MIN is 2^31.
constexpr std::uint32_t Magnitude(std::int32_t value) {
    return value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

// |value| in 32-bit arithmetic: INT32_MIN stays INT32_MIN.
constexpr std::int32_t WrappingAbs(std::int32_t value) {
    return static_cast<std::int32_t>(Magnitude(value));
}

}  // namespace nimbra
