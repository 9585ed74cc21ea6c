/*
 * Holds the graph window's number rules apart from its widgets. Each helper reads edit texts as
 * their leading decimal number, widens to 64 bits and saturates to int32, so that extreme or
 * non-numeric input yields a bounded result rather than overflow. AutoTextPacer, fed by
 * SeriesChanged and polled with TakeDue, throttles how often the AUTO texts are redrawn.
 */
#include "views/graph/graph_window_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "link/i2c_values.h"
#include "views/graph/graph_feed.h"

namespace nimbra {
namespace {

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

std::int32_t Saturate(std::int64_t value) {
    if (value < kInt32Min) return static_cast<std::int32_t>(kInt32Min);
    if (value > kInt32Max) return static_cast<std::int32_t>(kInt32Max);
    return static_cast<std::int32_t>(value);
}

// Truncation toward zero that stays defined for floats beyond int32 (they saturate) and for NaN (0).
std::int32_t TruncateToInt32(float value) {
    if (std::isnan(value)) return 0;
    const double truncated = std::trunc(static_cast<double>(value));
    if (truncated <= static_cast<double>(kInt32Min)) return static_cast<std::int32_t>(kInt32Min);
    if (truncated >= static_cast<double>(kInt32Max)) return static_cast<std::int32_t>(kInt32Max);
    return static_cast<std::int32_t>(truncated);
}

}  // namespace

std::int32_t XMaxAfterEdit(std::string_view text, std::int32_t current) {
    const std::int32_t value = ParseDecimalPrefix(text);
    // Values of 9 or less, including the 0 read from text with no number, keep the current X Max.
    if (value <= 9) return current;
    return std::min(value, GraphFeed::kLargestXMax);
}

std::string BoundedXMaxText(std::string_view text) {
    if (ParseDecimalPrefix(text) > GraphFeed::kLargestXMax) return std::to_string(GraphFeed::kLargestXMax);
    return std::string(text);
}

FixedRange FixedRangeFromEdits(std::string_view centreText, std::string_view limitText) {
    const std::int64_t centre = ParseDecimalPrefix(centreText);
    const std::int64_t limit = ParseDecimalPrefix(limitText);
    // Example: centre 100 and limit 30 give 70 … 130; sums past int32 clamp at its ends.
    return {Saturate(centre - limit), Saturate(centre + limit)};
}

std::int32_t ManualCentre(float yMax) {
    const std::int64_t top = TruncateToInt32(yMax);
    if (top <= 100) return static_cast<std::int32_t>(top);
    // Example: 250 gives 200 + 100 = 300; 300 gives 400.
    return Saturate(top / 100 * 100 + 100);
}

AutoScaleTexts AutoScaleTextsFor(float yMin, float yMax) {
    const std::int64_t top = TruncateToInt32(yMax);
    const std::int64_t bottom = TruncateToInt32(yMin);
    // The difference is taken in 64 bits, so even int32's two ends subtract without overflow.
    return {std::to_string(top), std::to_string(bottom), std::to_string(top - bottom)};
}

bool AutoTextPacer::TakeDue(Clock::time_point now) {
    // The first pending change shows at once; later ones wait a full period since the last show,
    // and pending stays set, so a later call still shows the newest range.
    if (!pending_ || (shownBefore_ && now - shownAt_ < kPeriod)) return false;
    pending_ = false;
    shownBefore_ = true;
    shownAt_ = now;
    return true;
}

}  // namespace nimbra
