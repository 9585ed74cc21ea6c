#pragma once

#include <array>

namespace nimbra {

// Up to 20 gesture codes: element 0 is the gesture as it stands (an entry or tap code, or the first
// recorded direction), and while a stroke is tracked the recorded directions follow in order.
using GestureSequence = std::array<int, 20>;

// The gesture a stroke shows: nothing recorded or one direction shows element 0 itself; two directions
// give a two-leg stroke named after the first leg's axis; three make a check mark when the third goes
// back along the first's axis; anything else (and four or more) shows NONE. A count outside 0..20 shows
// NONE.
int ClassifyGesture(const GestureSequence& sequence, int recordedCount);

}  // namespace nimbra
