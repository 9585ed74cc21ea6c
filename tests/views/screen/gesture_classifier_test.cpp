/*
 * Covers the gesture code names and ClassifyGesture, which turns a recorded list of direction
 * codes and a count into one gesture code. Sequence builds a GestureSequence from listed codes,
 * and Text joins their names for failure messages. The cases cover counts 0 to 3, pairs that share
 * an axis, check shapes, and counts of 4 and up or below 0.
 */
#include "views/screen/gesture_classifier.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "views/screen/gesture_codes.h"

using namespace nimbra;
namespace g = nimbra::gesture;

namespace {

// Slots not listed stay zero, since the sequence is value-initialised.
GestureSequence Sequence(std::initializer_list<int> codes) {
    GestureSequence sequence{};
    std::size_t i = 0;
    for (const int code : codes) sequence[i++] = code;
    return sequence;
}

// Each name is followed by a space, for a readable failure message.
std::string Text(std::initializer_list<int> codes) {
    std::string text;
    for (const int code : codes) text += std::string(g::Name(code)) + " ";
    return text;
}

TEST(GestureCodes, NameEachCodeAndCallAnythingElseNone) {
    // Indexed by code, from 0 to kCount - 1. The strings must match Name exactly, spelling
    // included.
    const char* const names[] = {
        "NONE",      "DOWN",       "UP",        "LEFT",       "RIGHT",         "UP-RIGHT",
        "UP-LEFT",   "DOWN-RIGHT", "DOWN-LEFT", "RIGHT-DOWN", "LEFT-DOWN",     "RIGHT-UP",
        "LEFT-UP",   "CHECK-DOWN", "CHECK-UP",  "CLICK",      "DOUBLIE-CLICK", "LEAVE-POINTER",
        "ENTER-1st", "ENTER-2nd",  "ENTER-3rd"};
    for (int code = 0; code < g::kCount; ++code) EXPECT_EQ(g::Name(code), names[code]) << code;
    // -2147483647 - 1 writes INT_MIN without an out-of-range literal.
    for (const int code : {-1, 21, 1000, -2147483647 - 1}) EXPECT_EQ(g::Name(code), "NONE") << code;
}

// With a count of 0 or 1, the first code comes back as it is, whatever it is.
TEST(ClassifyGesture, NothingOrOneDirectionRecordedShowsTheGestureAsItStands) {
    for (const int code :
         {g::kEnterFirst, g::kEnterSecond, g::kLeavePointer, g::kClick, g::kDown, g::kRight}) {
        EXPECT_EQ(ClassifyGesture(Sequence({code}), 0), code) << code;
        EXPECT_EQ(ClassifyGesture(Sequence({code}), 1), code) << code;
    }
    // A count of 2 whose first leg is NONE gives NONE.
    EXPECT_EQ(ClassifyGesture(Sequence({g::kNone, g::kDown, g::kRight}), 2), g::kNone);
}

TEST(ClassifyGesture, TwoLegsAreNamedByTheirDirectionsInTheFirstLegsOrder) {
    struct Case {
        int first;
        int second;
        int expected;
    };
    for (const Case& test : {
             Case{g::kRight, g::kDown, g::kRightDown},
             Case{g::kDown, g::kRight, g::kDownRight},
             Case{g::kRight, g::kUp, g::kRightUp},
             Case{g::kUp, g::kRight, g::kUpRight},
             Case{g::kLeft, g::kDown, g::kLeftDown},
             Case{g::kDown, g::kLeft, g::kDownLeft},
             Case{g::kLeft, g::kUp, g::kLeftUp},
             Case{g::kUp, g::kLeft, g::kUpLeft},
             // Two legs on one axis: the later leg wins its axis and the other counts as right or down.
             Case{g::kLeft, g::kRight, g::kRightDown},
             Case{g::kRight, g::kLeft, g::kLeftDown},
             Case{g::kDown, g::kUp, g::kUpRight},
             Case{g::kUp, g::kDown, g::kDownRight},
         }) {
        EXPECT_EQ(g::Name(ClassifyGesture(Sequence({test.first, test.second}), 2)), g::Name(test.expected))
            << Text({test.first, test.second});
    }
}

// Only a vertical leg, a horizontal leg, then the opposite vertical makes a check. The last case's
// first two legs are both horizontal.
TEST(ClassifyGesture, ThreeLegsMakeACheckOnlyWhenTheThirdTurnsBackVertically) {
    struct Case {
        std::initializer_list<int> legs;
        int expected;
    };
    for (const Case& test : {
             Case{{g::kDown, g::kRight, g::kUp}, g::kCheckDown},
             Case{{g::kUp, g::kRight, g::kDown}, g::kCheckUp},
             Case{{g::kDown, g::kLeft, g::kUp}, g::kCheckDown},
             Case{{g::kRight, g::kDown, g::kUp}, g::kCheckDown},
             Case{{g::kDown, g::kRight, g::kDown}, g::kNone},
             Case{{g::kRight, g::kDown, g::kLeft}, g::kNone},
             Case{{g::kLeft, g::kRight, g::kUp}, g::kNone},
         }) {
        EXPECT_EQ(g::Name(ClassifyGesture(Sequence(test.legs), 3)), g::Name(test.expected))
            << Text(test.legs);
    }
}

// Counts of 4 and above, and negative counts, give NONE even though four real legs are recorded.
TEST(ClassifyGesture, FourOrMoreLegsOrACountOutOfRangeShowNone) {
    const GestureSequence legs = Sequence({g::kDown, g::kRight, g::kUp, g::kLeft});
    for (const int count : {4, 19, 20, -1, 1000}) EXPECT_EQ(ClassifyGesture(legs, count), g::kNone) << count;
}

}  // namespace
