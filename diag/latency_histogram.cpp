/*
 * Counts latencies in microseconds, one bucket per microsecond below kLinearBuckets, and above
 * that splits each doubling of the value into kSubBuckets equal parts. Record maps a duration to
 * its bucket with BucketOf and keeps the running count and maximum. Percentile walks the counts up
 * to the wanted rank and reports that bucket's top value, capped by the maximum.
 */
#include "diag/latency_histogram.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace nimbra {

namespace {

constexpr int kSubBucketBits = std::countr_zero(static_cast<unsigned>(LatencyHistogram::kSubBuckets));

}  // namespace

std::size_t LatencyHistogram::BucketOf(std::uint64_t microseconds) {
    if (microseconds < kLinearBuckets) return static_cast<std::size_t>(microseconds);
    // The value's top bit picks the doubling, the next four bits the sixteenth within it.
    const int topBit = std::bit_width(microseconds) - 1;
    // For a value of 100 at or above kLinearBuckets: topBit is 6, shift 2, doubling 1 and
    // sixteenth (100 >> 2) - 16 = 9. UpperOf of that bucket gives (16 + 9 + 1) << 2 = 104, so the
    // bucket covers 100 to 103.
    const int shift = topBit - kSubBucketBits;
    const std::size_t doubling = static_cast<std::size_t>(topBit - kSubBucketBits - 1);
    const std::size_t sixteenth = static_cast<std::size_t>((microseconds >> shift) - kSubBuckets);
    // Values too large for the table all land in the last bucket.
    return std::min(kLinearBuckets + doubling * kSubBuckets + sixteenth, kBuckets - 1);
}

std::uint64_t LatencyHistogram::UpperOf(std::size_t index) {
    if (index < kLinearBuckets) return index + 1;
    const std::size_t doubling = (index - kLinearBuckets) / kSubBuckets;
    const std::uint64_t sixteenth = (index - kLinearBuckets) % kSubBuckets;
    // The inverse of BucketOf, giving the exclusive upper bound of a bucket.
    return (kSubBuckets + sixteenth + 1) << (doubling + 1);
}

void LatencyHistogram::Record(std::chrono::nanoseconds latency) {
    // Zero and negative durations count as 0. duration_cast truncates, so 1999 ns records as 1 µs.
    const std::uint64_t microseconds =
        latency.count() <= 0
            ? 0
            : static_cast<std::uint64_t>(std::chrono::duration_cast<Microseconds>(latency).count());
    ++counts_[BucketOf(microseconds)];
    ++count_;
    max_ = std::max(max_, microseconds);
}

void LatencyHistogram::Add(const LatencyHistogram& other) {
    for (std::size_t index = 0; index < kBuckets; ++index) counts_[index] += other.counts_[index];
    count_ += other.count_;
    max_ = std::max(max_, other.max_);
}

void LatencyHistogram::Clear() {
    *this = LatencyHistogram();
}

LatencyHistogram::Microseconds LatencyHistogram::Percentile(double percent) const {
    if (count_ == 0) return Microseconds(0);
    // For 99 percent of 250 samples, ceil(247.5) = 248, so the 248th smallest value is wanted.
    // Percent 0 gives rank 0, which is raised to 1.
    const double wanted = std::ceil(std::clamp(percent, 0.0, 100.0) / 100.0 * static_cast<double>(count_));
    const std::uint64_t rank = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(wanted));
    std::uint64_t seen = 0;
    for (std::size_t index = 0; index < kBuckets; ++index) {
        seen += counts_[index];
        // Reports the highest value the bucket can hold, UpperOf minus one, but never more than
        // the largest value recorded.
        if (seen >= rank) return Microseconds(std::min(UpperOf(index) - 1, max_));
    }
    return Microseconds(max_);
}

std::vector<LatencyHistogram::Bucket> LatencyHistogram::NonEmptyBuckets() const {
    std::vector<Bucket> buckets;
    for (std::size_t index = 0; index < kBuckets; ++index)
        if (counts_[index] != 0) buckets.push_back({Microseconds(UpperOf(index)), counts_[index]});
    return buckets;
}

}  // namespace nimbra
