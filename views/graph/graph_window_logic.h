#pragma once

#include <chrono>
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

// When AUTO's texts follow the series: at most every kPeriod, and always at last on the newest range. A
// number that changes faster cannot be read, while setting and painting three texts cost a graph window
// more than its chart.
class AutoTextPacer {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kPeriod{250};

    // The series changed: the texts are to follow it.
    void SeriesChanged() { pending_ = true; }
    bool Pending() const { return pending_; }
    // Whether the texts are to be shown at `now`; when so, they count as shown then.
    bool TakeDue(Clock::time_point now);

  private:
    bool pending_ = false;
    bool shownBefore_ = false;
    Clock::time_point shownAt_{};
};

}  // namespace nimbra
