#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "views/array/overlay_plan.h"

namespace nimbra {

// Pixel points, added and looked up in constant time: a full touch trace asks about thousands of them
// in every paint.
class PointSet {
  public:
    // False when the point was there already.
    bool Insert(PixelPoint point);
    bool Contains(PixelPoint point) const;

  private:
    // Open addressing: a point sits in the first free slot from the one its hash names, wrapping round.
    struct Slot {
        std::uint64_t key = 0;
        bool used = false;
    };

    std::size_t FirstSlot(std::uint64_t key) const;
    void Grow();

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

}  // namespace nimbra
