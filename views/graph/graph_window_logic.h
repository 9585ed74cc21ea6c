#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbra {

// The graph window's edit rules, apart from its widgets. Edit texts are read as the decimal number at
// their start (blanks and a sign allowed, 0 when there is none).

// X Max after its edit changed: the number when it is above 9 (at most GraphFeed::kLargestXMax), else the
// current value.
std::int32_t XMaxAfterEdit(std::string_view text, std::int32_t current);
// What an X Max edit shows: its text, or the largest X Max when the text's number is beyond it.
std::string BoundedXMaxText(std::string_view text);

struct FixedRange {
    std::int32_t fixedMin = 0;
    std::int32_t fixedMax = 0;
};
// Center ± Limit, saturating at the ends of int32.
FixedRange FixedRangeFromEdits(std::string_view centreText, std::string_view limitText);

// The Center a window shows when AUTO is switched off: the top of the range, raised to the next hundred
// above when it is over 100 (250 gives 300, 300 gives 400, 80 stays 80).
std::int32_t ManualCentre(float yMax);

// What AUTO shows as values arrive: Y Max and Y Min truncated, and their difference in the read-out.
struct AutoScaleTexts {
    std::string yMax;
    std::string yMin;
    std::string readout;
};
AutoScaleTexts AutoScaleTextsFor(float yMin, float yMax);

}  // namespace nimbra
