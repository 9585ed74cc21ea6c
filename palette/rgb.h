#pragma once

#include <cstdint>

namespace nimbra {

// A colour as the views compute it, without any drawing library.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};

inline constexpr Rgb Complement(Rgb colour) {
    return {static_cast<std::uint8_t>(255 - colour.red), static_cast<std::uint8_t>(255 - colour.green),
            static_cast<std::uint8_t>(255 - colour.blue)};
}

}  // namespace nimbra
