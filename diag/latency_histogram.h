#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nimbra {

// Counts latencies in buckets of fixed memory: one microsecond wide below 32 µs, then each doubling
// split into 16 equal buckets (at most 1/16 of the value wide), up to about 19 hours; longer ones count
// in the last bucket. The largest latency is kept exactly.
class LatencyHistogram {
  public:
    using Microseconds = std::chrono::microseconds;

    static constexpr int kSubBuckets = 16;
    static constexpr int kLinearBuckets = 2 * kSubBuckets;
    static constexpr int kDoublings = 31;
    static constexpr std::size_t kBuckets = kLinearBuckets + kDoublings * kSubBuckets;

    struct Bucket {
        // Latencies from the bucket's lower bound up to below `upper`.
        Microseconds upper;
        std::uint64_t count;
        bool operator==(const Bucket&) const = default;
    };

    // A negative latency (a clock that went back) counts as zero.
    void Record(std::chrono::nanoseconds latency);
    void Add(const LatencyHistogram& other);
    void Clear();

    std::uint64_t Count() const { return count_; }
    Microseconds Max() const { return Microseconds(max_); }
    // The latency that `percent` percent of the samples do not exceed (nearest rank), given as the
    // highest value of the bucket holding that rank, but never above the largest sample; zero when
    // empty.
    Microseconds Percentile(double percent) const;
    // The buckets that hold samples, from the shortest latencies up.
    std::vector<Bucket> NonEmptyBuckets() const;

    static std::size_t BucketOf(std::uint64_t microseconds);
    // Below this, no latency counts in bucket `index`.
    static std::uint64_t UpperOf(std::size_t index);

  private:
    std::array<std::uint64_t, kBuckets> counts_{};
    std::uint64_t count_ = 0;
    std::uint64_t max_ = 0;
};

}  // namespace nimbra
