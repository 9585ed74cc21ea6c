/*
 * Keeps a set of pixel points in an open-addressed hash table whose slot count is a power of two:
 * 64 on the first insert, then doubled by each growth. Because the count is a power of two, a mask
 * wraps every probe, and FirstSlot can keep just the top bits of a multiplicative hash. Insert
 * grows the table before it would pass half full, so every probe run ends at a free slot. Nothing
 * is ever removed.
 */
#include "views/array/point_set.h"

#include <bit>
#include <utility>

namespace nimbra {

namespace {

constexpr std::size_t kFirstSlotCount = 64;

// Packs x into the high 32 bits and y into the low 32, both read as unsigned, so distinct points
// give distinct keys; (1, 2) gives 0x0000000100000002 and (-1, 0) gives 0xFFFFFFFF00000000.
std::uint64_t Key(PixelPoint point) {
    return std::uint64_t{static_cast<std::uint32_t>(point.x)} << 32 | static_cast<std::uint32_t>(point.y);
}

}  // namespace

std::size_t PointSet::FirstSlot(std::uint64_t key) const {
    // Fibonacci hashing: the multiplication stirs every bit of the key into the top bits kept.
    constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15u;
    // The slot count is a power of two, so countr_zero gives its log; with 64 slots the shift is
    // 58, which keeps the top six bits, an index from 0 to 63.
    const int shift = 64 - std::countr_zero(slots_.size());
    return static_cast<std::size_t>((key * kGoldenRatio) >> shift);
}

bool PointSet::Insert(PixelPoint point) {
    // At most half the slots in use keeps the runs of used slots short.
    if (2 * (count_ + 1) > slots_.size()) Grow();
    const std::uint64_t key = Key(point);
    const std::size_t mask = slots_.size() - 1;
    // The probe always ends, because growth keeps at least half the slots free; a slot already
    // holding the key means a duplicate, which is neither stored again nor counted.
    for (std::size_t index = FirstSlot(key);; index = (index + 1) & mask) {
        Slot& slot = slots_[index];
        if (!slot.used) {
            slot = {key, true};
            ++count_;
            return true;
        }
        if (slot.key == key) return false;
    }
}

bool PointSet::Contains(PixelPoint point) const {
    if (slots_.empty()) return false;
    const std::uint64_t key = Key(point);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t index = FirstSlot(key);; index = (index + 1) & mask) {
        const Slot& slot = slots_[index];
        // An unused slot ends the run in which the key would have been placed, and no slot is ever
        // emptied, so the point is absent.
        if (!slot.used) return false;
        if (slot.key == key) return true;
    }
}

void PointSet::Grow() {
    // Every used slot is placed again rather than copied across, because its first slot depends on
    // the table size through the shift.
    std::vector<Slot> old =
        std::exchange(slots_, std::vector<Slot>(slots_.empty() ? kFirstSlotCount : 2 * slots_.size()));
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (!slot.used) continue;
        std::size_t index = FirstSlot(slot.key);
        while (slots_[index].used) index = (index + 1) & mask;
        slots_[index] = slot;
    }
}

}  // namespace nimbra
