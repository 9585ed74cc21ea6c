#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "link/acquisition_state.h"

namespace nimbra {

// One point of a chart's series: the chart plots the magnitude, |ref - value|.
struct ChartPoint {
    float ref = 0;
    float value = 0;
    float magnitude = 0;
};

// What a paint needs of a series, copied in one step so that painting never overlaps adding.
struct ChartSnapshot {
    std::vector<ChartPoint> points;  // oldest first
    float yMin = 0;
    float yMax = 0;
    bool lastNonNegative = true;
    bool drawLines = false;
    // When the newest input behind the points arrived.
    InputClock::time_point newestInput{};
};

// The series of one line chart with its Y range. Points are added and trimmed on the channel view's
// update thread while the GUI thread clears and paints, so every member function takes the series' lock.
// Before the first point the range is 0 … 0 and the labels carry no minus sign.
class MLineChartData {
  public:
    // Appends {ref, value, |ref - value|}, then sets the Y range: from the data when autoScale is 1
    // (largest magnitude truncated, made even with the smallest by adding 1 when their truncated sum is
    // odd; smallest magnitude as it is), else the fixed ends. Returns the number of points.
    int AddPoint(float ref, float value);
    // As AddPoint, then removes the oldest points until at most `keep` remain; one step under the lock,
    // so a paint never sees the series longer than `keep`. Returns the number of points before trimming.
    // `arrived`: when the input behind the value arrived.
    int AddPointKeeping(float ref, float value, int keep, InputClock::time_point arrived = {});
    // Index outside 0 … Count() - 1 is ignored.
    void RemoveAt(int index);
    // Empties the series; the Y range and the sign stay.
    void RemoveAll();
    int Count() const;
    ChartPoint At(int index) const;

    void SetAutoScale(int autoScale);
    int AutoScale() const;
    void SetDrawLines(int drawLines);
    int DrawLines() const;
    // The range used while autoScale is not 1; it takes effect with the next added point.
    void SetFixedRange(std::int32_t fixedMin, std::int32_t fixedMax);
    float YMin() const;
    float YMax() const;
    bool LastNonNegative() const;

    ChartSnapshot Snapshot() const;
    // Copies into `snapshot`, reusing its storage.
    void SnapshotInto(ChartSnapshot& snapshot) const;
    // Grows with every change of what a chart of the series shows: the magnitudes in order, the range,
    // the sign and the line setting. A full series of equal magnitudes that takes one more of them
    // shows the same picture, so it does not count.
    std::uint64_t Version() const;

  private:
    void SetRangeForNewest(float value);
    void Append(float ref, float value);
    void CountEqualRun();

    mutable std::mutex mutex_;
    std::vector<ChartPoint> points_;
    float yMin_ = 0;
    float yMax_ = 0;
    bool lastNonNegative_ = true;
    std::int32_t fixedMin_ = 0;
    std::int32_t fixedMax_ = 0;
    int autoScale_ = 0;
    int drawLines_ = 0;
    std::uint64_t version_ = 0;
    // How many of the newest points share the newest point's magnitude.
    std::size_t equalRun_ = 0;
    InputClock::time_point newestInput_{};
};

}  // namespace nimbra
