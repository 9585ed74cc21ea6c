#pragma once

#include <array>
#include <string_view>

namespace nimbra {

// The live views, in the order of their boxes in the main window.
enum class ViewKind { Channel, Screen, Array, Tuning };
inline constexpr int kViewKinds = 4;

// Each view's name on the command line and in the link-health line.
inline constexpr std::array<std::string_view, kViewKinds> kViewNames = {"data", "screen", "array", "tuning"};

}  // namespace nimbra
