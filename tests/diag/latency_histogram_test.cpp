/*
 * Checks LatencyHistogram's bucket layout and its summaries. BucketOf maps a microsecond value to
 * a bucket index, and UpperOf gives that bucket's exclusive upper bound. The lower bound of a
 * bucket is the previous bucket's upper bound, or 0 for bucket 0. Buckets are one microsecond wide
 * up to 32, and from there each doubling is split into sixteen equal buckets. Percentile, Count,
 * Max, NonEmptyBuckets, Add and Clear are then checked against values traced through that layout.
 */
#include "diag/latency_histogram.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace nimbra {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Bucket = LatencyHistogram::Bucket;

// Builds a histogram from a literal list so table rows can hold ready-made histograms.
LatencyHistogram Of(std::initializer_list<microseconds> latencies) {
    LatencyHistogram histogram;
    for (microseconds latency : latencies) histogram.Record(latency);
    return histogram;
}

TEST(LatencyHistogramTest, BucketsHaveTheirDocumentedBounds) {
    struct Case {
        std::uint64_t micros;
        std::uint64_t lower;
        std::uint64_t upper;
    };
    // From 32 the width is a sixteenth of the doubling. So 33 shares [32,34) with 32, 64 starts
    // [64,68), and 9000 lies in [8704,9216) since 8192..16384 is split into widths of 512.
    const Case cases[] = {
        {0, 0, 1},
        {1, 1, 2},
        {31, 31, 32},
        {32, 32, 34},
        {33, 32, 34},
        {34, 34, 36},
        {63, 62, 64},
        {64, 64, 68},
        {9000, 8704, 9216},
        {14000, 13824, 14336},
        {1u << 20, 1u << 20, (1u << 20) + (1u << 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.micros));
        const std::size_t bucket = LatencyHistogram::BucketOf(c.micros);
        EXPECT_EQ(LatencyHistogram::UpperOf(bucket), c.upper);
        // Bucket 0 has no predecessor, so its lower bound is taken as 0.
        EXPECT_EQ(bucket == 0 ? 0 : LatencyHistogram::UpperOf(bucket - 1), c.lower);
    }
}

TEST(LatencyHistogramTest, EveryBucketHoldsItsValuesAndIsAtMostASixteenthOfThemWide) {
    std::size_t previous = 0;
    // The step grows by about one percent of micros. Every value below 97 is visited, and 2^36 is
    // still reached quickly.
    for (std::uint64_t micros = 0; micros < (std::uint64_t{1} << 36); micros += 1 + micros / 97) {
        const std::size_t bucket = LatencyHistogram::BucketOf(micros);
        ASSERT_GE(bucket, previous) << micros;
        ASSERT_LT(bucket, LatencyHistogram::kBuckets) << micros;
        const std::uint64_t lower = bucket == 0 ? 0 : LatencyHistogram::UpperOf(bucket - 1);
        const std::uint64_t upper = LatencyHistogram::UpperOf(bucket);
        ASSERT_LE(lower, micros);
        ASSERT_LT(micros, upper);
        // Widths never exceed a sixteenth of the lower bound, except the width-1 buckets below 32.
        ASSERT_LE(upper - lower, std::max<std::uint64_t>(1, lower / 16)) << micros;
        previous = bucket;
    }
    // Values far past the covered range land in the last bucket and do not overflow the index.
    EXPECT_EQ(LatencyHistogram::BucketOf(std::uint64_t{1} << 40), LatencyHistogram::kBuckets - 1);
}

// Percentile finds the bucket of the nearest-rank sample and returns its upper bound minus one,
// capped by the largest sample. For 1..100 at p100, rank 100 lies in [100,104) and gives 103,
// which is capped to 100.
TEST(LatencyHistogramTest, PercentilesAreTheNearestRanksBucketCappedByTheLargest) {
    LatencyHistogram hundred;
    for (int micros = 1; micros <= 100; ++micros) hundred.Record(microseconds(micros));
    LatencyHistogram views;
    for (int i = 0; i < 50; ++i) views.Record(milliseconds(9));
    for (int i = 0; i < 49; ++i) views.Record(milliseconds(14));
    // Of the 100 samples, 50 are 9ms in [8704,9216), 49 are 14ms in [13824,14336), and one is
    // 40ms.
    views.Record(milliseconds(40));

    struct Case {
        std::string name;
        LatencyHistogram histogram;
        double percent;
        microseconds expected;
    };
    // For "views", p50 is rank 50, which is the last 9ms sample and gives 9215. Rank 51 moves into
    // the 14ms bucket and gives 14335. At p100, 40000 lies in [38912,40960) and is capped to
    // 40000, and percents above 100 give the same result.
    const Case cases[] = {
        {"empty", {}, 50, microseconds(0)},
        {"one sample at p0", Of({microseconds(5)}), 0, microseconds(5)},
        {"one sample at p50", Of({microseconds(5)}), 50, microseconds(5)},
        {"one sample at p100", Of({microseconds(5)}), 100, microseconds(5)},
        {"one wide-bucket sample is its own value", Of({microseconds(9000)}), 50, microseconds(9000)},
        {"1..100 p50 in [50, 52)", hundred, 50, microseconds(51)},
        {"1..100 p90 in [88, 92)", hundred, 90, microseconds(91)},
        {"1..100 p99 in [96, 100)", hundred, 99, microseconds(99)},
        {"1..100 p100 is the largest", hundred, 100, microseconds(100)},
        {"views p50", views, 50, microseconds(9215)},
        {"views p51 is the next bucket", views, 51, microseconds(14335)},
        {"views p99", views, 99, microseconds(14335)},
        {"views p100", views, 100, microseconds(40000)},
        {"views above 100 is the largest", views, 250, microseconds(40000)},
        {"negative latencies count as zero", Of({microseconds(-3), microseconds(-8)}), 100, microseconds(0)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.histogram.Percentile(c.percent), c.expected) << c.name;
}

// NonEmptyBuckets reports each bucket by its upper bound. 5 is in [5,6) and 40 is in [40,42).
TEST(LatencyHistogramTest, CountsMaxAndNonEmptyBucketsAddUp) {
    LatencyHistogram first = Of({microseconds(5), microseconds(5), microseconds(40)});
    EXPECT_EQ(first.NonEmptyBuckets(), (std::vector<Bucket>{{microseconds(6), 2}, {microseconds(42), 1}}));

    // Add merges counts and the maximum. 41 joins the [40,42) bucket, and 3000 lies in [2944,3072)
    // because 2048..4096 is split into widths of 128.
    first.Add(Of({microseconds(41), milliseconds(3)}));
    EXPECT_EQ(first.Count(), 5u);
    EXPECT_EQ(first.Max(), milliseconds(3));
    EXPECT_EQ(first.NonEmptyBuckets(),
              (std::vector<Bucket>{{microseconds(6), 2}, {microseconds(42), 2}, {microseconds(3072), 1}}));

    first.Clear();
    EXPECT_EQ(first.Count(), 0u);
    EXPECT_EQ(first.Max(), microseconds(0));
    EXPECT_TRUE(first.NonEmptyBuckets().empty());
}

}  // namespace
}  // namespace nimbra
