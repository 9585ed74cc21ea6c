/*
 * Keeps one chart's points and Y range behind a single mutex. AddPoint and AddPointKeeping append
 * through Append, which tracks how many of the newest points share one magnitude, then call
 * SetRangeForNewest, which rescans every magnitude or takes the fixed ends. version_ grows on each
 * change a chart would show, so a painter can compare Version with the one it last drew, and
 * SnapshotInto copies points, range, sign and line setting under one lock. The private helpers
 * expect the caller to hold the lock already.
 */
#include "views/graph/chart_series.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace nimbra {
namespace {

// The largest float below 2^31: a magnitude beyond it (or NaN) would make the truncation undefined, so it
// is clamped first. Real magnitudes come from 16-bit values and never get near it.
constexpr float kLargestTruncatable = 2147483520.0f;

std::int64_t TruncateMagnitude(float magnitude) {
    // The negated comparison also sends NaN to 0, since every comparison with NaN is false; fabs
    // never gives a negative here.
    if (!(magnitude > 0)) return 0;
    if (magnitude >= kLargestTruncatable) return static_cast<std::int64_t>(kLargestTruncatable);
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace

int MLineChartData::AddPoint(float ref, float value) {
    std::lock_guard lock(mutex_);
    Append(ref, value);
    SetRangeForNewest(value);
    ++version_;
    return static_cast<int>(points_.size());
}

int MLineChartData::AddPointKeeping(float ref, float value, int keep, InputClock::time_point arrived) {
    std::lock_guard lock(mutex_);
    // A keep of zero or less trims to nothing, so the series is emptied right after the add, while
    // the count before trimming is still returned.
    const std::size_t kept = keep > 0 ? static_cast<std::size_t>(keep) : 0;
    const float magnitude = std::fabs(ref - value);
    // A full series of this very magnitude only shifts by one point into the same picture.
    const bool samePoints =
        kept > 0 && points_.size() == kept && equalRun_ == kept && points_.back().magnitude == magnitude;
    // The range and sign before the add are kept so that the version test below can tell whether
    // the picture changed.
    const float yMin = yMin_;
    const float yMax = yMax_;
    const bool lastNonNegative = lastNonNegative_;
    Append(ref, value);
    SetRangeForNewest(value);
    const int count = static_cast<int>(points_.size());
    if (points_.size() > kept) {
        // Only the newest `kept` survive: with keep 100 and 101 points, the single oldest is
        // erased.
        points_.erase(points_.begin(), points_.end() - static_cast<std::ptrdiff_t>(kept));
        // Trimming from the front shortens the run only where it reached into erased points; it
        // can never be longer than what is left.
        equalRun_ = std::min(equalRun_, points_.size());
    }
    if (arrived > newestInput_) newestInput_ = arrived;
    // Example: keep 100, 100 points all of magnitude 5 with equalRun_ 100; one more 5 leaves the
    // same points and range, so the version stays.
    if (!samePoints || yMin != yMin_ || yMax != yMax_ || lastNonNegative != lastNonNegative_) ++version_;
    return count;
}

// Called with the lock held.
void MLineChartData::Append(float ref, float value) {
    const float magnitude = std::fabs(ref - value);
    // Exact float equality: a NaN magnitude never equals anything, so it always starts a new run
    // of 1.
    const bool continuesRun = !points_.empty() && points_.back().magnitude == magnitude;
    equalRun_ = continuesRun ? equalRun_ + 1 : 1;
    points_.push_back({ref, value, magnitude});
}

// Called with the lock held.
void MLineChartData::CountEqualRun() {
    equalRun_ = 0;
    // Walks back from the newest and stops at the first differing magnitude; on an empty series
    // the loop never runs and the run stays 0.
    for (auto point = points_.rbegin(); point != points_.rend(); ++point) {
        if (point->magnitude != points_.back().magnitude) break;
        ++equalRun_;
    }
}

void MLineChartData::RemoveAt(int index) {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= points_.size()) return;
    points_.erase(points_.begin() + index);
    CountEqualRun();
    ++version_;
}

void MLineChartData::RemoveAll() {
    std::lock_guard lock(mutex_);
    // Clearing an empty series returns early, so Version does not grow.
    if (points_.empty()) return;
    points_.clear();
    equalRun_ = 0;
    ++version_;
}

int MLineChartData::Count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(points_.size());
}

ChartPoint MLineChartData::At(int index) const {
    std::lock_guard lock(mutex_);
    // An index out of range gives a default point, all zeros.
    if (index < 0 || static_cast<std::size_t>(index) >= points_.size()) return {};
    return points_[static_cast<std::size_t>(index)];
}

void MLineChartData::SetAutoScale(int autoScale) {
    std::lock_guard lock(mutex_);
    autoScale_ = autoScale;
}

int MLineChartData::AutoScale() const {
    std::lock_guard lock(mutex_);
    return autoScale_;
}

void MLineChartData::SetDrawLines(int drawLines) {
    std::lock_guard lock(mutex_);
    // Setting the same value leaves the version as it is, so no repaint follows.
    if (drawLines_ == drawLines) return;
    drawLines_ = drawLines;
    ++version_;
}

int MLineChartData::DrawLines() const {
    std::lock_guard lock(mutex_);
    return drawLines_;
}

void MLineChartData::SetFixedRange(std::int32_t fixedMin, std::int32_t fixedMax) {
    std::lock_guard lock(mutex_);
    fixedMin_ = fixedMin;
    fixedMax_ = fixedMax;
}

float MLineChartData::YMin() const {
    std::lock_guard lock(mutex_);
    return yMin_;
}

float MLineChartData::YMax() const {
    std::lock_guard lock(mutex_);
    return yMax_;
}

bool MLineChartData::LastNonNegative() const {
    std::lock_guard lock(mutex_);
    return lastNonNegative_;
}

ChartSnapshot MLineChartData::Snapshot() const {
    ChartSnapshot snapshot;
    SnapshotInto(snapshot);
    return snapshot;
}

void MLineChartData::SnapshotInto(ChartSnapshot& snapshot) const {
    std::lock_guard lock(mutex_);
    snapshot.points.assign(points_.begin(), points_.end());
    snapshot.yMin = yMin_;
    snapshot.yMax = yMax_;
    snapshot.lastNonNegative = lastNonNegative_;
    // Only the value 1 turns lines on; any other value counts as off.
    snapshot.drawLines = drawLines_ == 1;
    snapshot.newestInput = newestInput_;
}

std::uint64_t MLineChartData::Version() const {
    std::lock_guard lock(mutex_);
    return version_;
}

// Called with the lock held and at least one point in the series.
void MLineChartData::SetRangeForNewest(float value) {
    // In fixed mode lastNonNegative_ is left as the last auto-scaled add set it.
    if (autoScale_ != 1) {
        yMax_ = static_cast<float>(fixedMax_);
        yMin_ = static_cast<float>(fixedMin_);
        return;
    }
    // fmax/fmin pass over NaN magnitudes, so one bad sample does not blank the whole range.
    float largest = points_.front().magnitude;
    float smallest = points_.front().magnitude;
    for (const ChartPoint& point : points_) {
        largest = std::fmax(largest, point.magnitude);
        smallest = std::fmin(smallest, point.magnitude);
    }
    // Example: magnitudes 3.7 and 10.2 truncate to 10 and 3; their sum 13 is odd, so high becomes
    // 11, giving Y Max 11 and Y Min 3.7, which is left untruncated.
    std::int64_t high = TruncateMagnitude(largest);
    const std::int64_t low = TruncateMagnitude(smallest);
    // An even sum keeps the centre, (high + low) / 2, on a whole number.
    if ((high + low) % 2 != 0) ++high;
    // The sign comes from the raw value, not from its magnitude.
    lastNonNegative_ = value >= 0;
    yMax_ = static_cast<float>(high);
    yMin_ = smallest;
}

}  // namespace nimbra
