/*
 * Accumulates per-node statistics of array frames. Add passes each frame through the skip, touch,
 * frame-limit and geometry checks in that order, counting it under the first check that rejects
 * it. A frame that gets through is folded into a running mean, a sum of squared deviations, and a
 * minimum and maximum per node. Rms turns the sum of squares into a population standard deviation.
 */
#include "tools/noise/node_noise.h"

#include <algorithm>
#include <cmath>

namespace nimbra::noise {

bool SameGeometry(const ArrayGeometry& a, const ArrayGeometry& b) {
    return a.arraySampleWidth == b.arraySampleWidth && a.arrayColumns == b.arrayColumns &&
           a.arrayRows == b.arrayRows && a.arrayColumnOffset == b.arrayColumnOffset &&
           a.arrayRowOffset == b.arrayRowOffset && a.arrayWindowColumns == b.arrayWindowColumns &&
           a.arrayWindowRows == b.arrayWindowRows;
}

void NodeNoise::Add(const ArrayGeometry& geometry, std::span<const std::int32_t> cells, bool touched) {
    ++seen_;
    // Skipping comes first, so the skipped frames are the first ones seen, touched or not, and
    // maxFrames counts only frames after them.
    if (skipped_ < limits_.skip) {
        ++skipped_;
        return;
    }
    if (touched && limits_.leaveOutTouched) {
        ++touchedLeftOut_;
        return;
    }
    if (limits_.maxFrames && used_ >= *limits_.maxFrames) {
        ++beyondLimit_;
        return;
    }
    // The first frame used fixes the geometry and seeds min and max with its own values; mean and
    // squares start at zero and are filled by the loop below.
    if (!geometry_) {
        geometry_ = geometry;
        mean_.assign(cells.size(), 0.0);
        squares_.assign(cells.size(), 0.0);
        min_.assign(cells.begin(), cells.end());
        max_.assign(cells.begin(), cells.end());
    } else if (!SameGeometry(*geometry_, geometry) || cells.size() != mean_.size()) {
        ++otherGeometry_;
        return;
    }
    ++used_;
    if (touched) ++touchedUsed_;
    const double count = static_cast<double>(used_);
    for (std::size_t node = 0; node < cells.size(); ++node) {
        const std::int32_t value = cells[node];
        // Welford's update takes delta against the old mean and multiplies it by the distance to
        // the new one. For values 10 then 14: mean 10 and squares 0, then delta 4, mean 12,
        // squares 4 × 2 = 8, so Rms = sqrt(8 / 2) = 2.
        const double delta = value - mean_[node];
        mean_[node] += delta / count;
        squares_[node] += delta * (value - mean_[node]);
        min_[node] = std::min(min_[node], value);
        max_[node] = std::max(max_[node], value);
    }
}

double NodeNoise::Rms(std::size_t node) const {
    if (used_ == 0) return 0.0;
    // Taking the maximum with 0 keeps sqrt from ever receiving a negative argument.
    return std::sqrt(std::max(0.0, squares_[node]) / static_cast<double>(used_));
}

}  // namespace nimbra::noise
