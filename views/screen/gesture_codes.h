#pragma once

#include <array>
#include <string_view>

namespace nimbra::gesture {

// The gestures the recognizer tells apart. Codes 1 to 4 are also the directions of single strokes:
// down is the way window y grows, left the way window x shrinks.
inline constexpr int kNone = 0;
inline constexpr int kDown = 1;
inline constexpr int kUp = 2;
inline constexpr int kLeft = 3;
inline constexpr int kRight = 4;
inline constexpr int kUpRight = 5;
inline constexpr int kUpLeft = 6;
inline constexpr int kDownRight = 7;
inline constexpr int kDownLeft = 8;
inline constexpr int kRightDown = 9;
inline constexpr int kLeftDown = 10;
inline constexpr int kRightUp = 11;
inline constexpr int kLeftUp = 12;
inline constexpr int kCheckDown = 13;
inline constexpr int kCheckUp = 14;
inline constexpr int kClick = 15;
inline constexpr int kDoubleClick = 16;
inline constexpr int kLeavePointer = 17;
inline constexpr int kEnterFirst = 18;
inline constexpr int kEnterSecond = 19;
inline constexpr int kEnterThird = 20;
inline constexpr int kCount = 21;

inline constexpr bool IsHorizontal(int code) {
    return code == kLeft || code == kRight;
}

// The names the History shows; the double tap keeps its established spelling, which History files and
// the scripts that read them rely on.
inline constexpr std::array<std::string_view, kCount> kNames{
    "NONE",      "DOWN",       "UP",        "LEFT",       "RIGHT",         "UP-RIGHT",
    "UP-LEFT",   "DOWN-RIGHT", "DOWN-LEFT", "RIGHT-DOWN", "LEFT-DOWN",     "RIGHT-UP",
    "LEFT-UP",   "CHECK-DOWN", "CHECK-UP",  "CLICK",      "DOUBLIE-CLICK", "LEAVE-POINTER",
    "ENTER-1st", "ENTER-2nd",  "ENTER-3rd"};

// "NONE" for a code outside 1..20.
inline constexpr std::string_view Name(int code) {
    return code >= 1 && code < kCount ? kNames[static_cast<std::size_t>(code)] : kNames[0];
}

}  // namespace nimbra::gesture
