#pragma once

#include <cstdint>

#include "link/acquisition_state.h"

namespace nimbra {

// Whether a grid of data cells fits the view's per-cell arrays. Anything else (an empty or negative
// dimension, more cells than the arrays hold) is never laid out, so every loop over rows and columns
// stays inside the arrays.
constexpr bool FitsCellArrays(std::int32_t columns, std::int32_t rows) {
    return columns >= 1 && rows >= 1 && std::int64_t{columns} * rows <= kRawArrayCells;
}

}  // namespace nimbra
