#include "views/screen/gesture_classifier.h"

#include "views/screen/gesture_codes.h"

namespace nimbra {
namespace {

// Two legs: the last horizontal and the last vertical leg decide the pair, the first leg's axis its
// order. Two legs on one axis leave the other one unset, which counts as right or down.
int ClassifyTwoLegs(int first, int second) {
    int horizontal = 0;
    int vertical = 0;
    for (const int code : {first, second}) {
        (gesture::IsHorizontal(code) ? horizontal : vertical) = code;
    }
    const bool horizontalFirst = gesture::IsHorizontal(first);
    const bool left = horizontal == gesture::kLeft;
    const bool up = vertical == gesture::kUp;
    if (left && up) return horizontalFirst ? gesture::kLeftUp : gesture::kUpLeft;
    if (left) return horizontalFirst ? gesture::kLeftDown : gesture::kDownLeft;
    if (up) return horizontalFirst ? gesture::kRightUp : gesture::kUpRight;
    return horizontalFirst ? gesture::kRightDown : gesture::kDownRight;
}

// Three legs: a check mark goes along one vertical direction, across, and back the other vertical way.
int ClassifyThreeLegs(int first, int second, int third) {
    int horizontal = 0;
    int vertical = 0;
    for (const int code : {first, second, third}) {
        if (gesture::IsHorizontal(code)) {
            if (horizontal != 0) return gesture::kNone;
            horizontal = code;
        } else if (vertical == 0) {
            vertical = code;
        } else if (code == vertical) {
            return gesture::kNone;
        } else {
            if (vertical == gesture::kDown) return gesture::kCheckDown;
            if (vertical == gesture::kUp) return gesture::kCheckUp;
            return gesture::kNone;
        }
    }
    return gesture::kNone;
}

}  // namespace

int ClassifyGesture(const GestureSequence& sequence, int recordedCount) {
    if (sequence[0] == gesture::kNone) return gesture::kNone;
    switch (recordedCount) {
        case 0:
        case 1:
            return sequence[0];
        case 2:
            return ClassifyTwoLegs(sequence[0], sequence[1]);
        case 3:
            return ClassifyThreeLegs(sequence[0], sequence[1], sequence[2]);
        default:
            return gesture::kNone;
    }
}

}  // namespace nimbra
