/*
 * Checks that RecentLatency keeps latencies from the last kPeriods periods only. Record adds to
 * the current period and NextPeriod starts a new one, forgetting the oldest once kPeriods are
 * held. Merged combines the kept periods into one LatencyHistogram. Each table row is replayed
 * into a fresh RecentLatency and its merged count and maximum are compared.
 */
#include "diag/recent_latency.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbra {
namespace {

using std::chrono::milliseconds;

TEST(RecentLatencyTest, KeepsTheLastPeriodsOnly) {
    struct Case {
        std::string name;
        // Latencies recorded in each period, in ms; a new period begins between them.
        std::vector<std::vector<int>> periods;
        std::uint64_t count;
        milliseconds max;
    };
    const std::size_t kept = RecentLatency::kPeriods;
    // Here there are kept+1 periods holding 100, 99 and so on down. Dropping the first, which held
    // the 100ms sample, leaves kept samples with a maximum of 99.
    std::vector<std::vector<int>> oneAfterTheOther(kept + 1);
    for (std::size_t period = 0; period < oneAfterTheOther.size(); ++period)
        oneAfterTheOther[period] = {static_cast<int>(100 - period)};
    // One busy period followed by kept-1 quiet ones is still within the span.
    std::vector<std::vector<int>> quietAfterOne(kept);
    quietAfterOne.front() = {30, 31};
    // One more period pushes the busy period out, leaving nothing.
    std::vector<std::vector<int>> forgottenAfterQuiet(kept + 1);
    forgottenAfterQuiet.front() = {30, 31};

    const Case cases[] = {
        {"nothing yet", {{}}, 0, milliseconds(0)},
        {"the current period", {{9, 14}}, 2, milliseconds(14)},
        {"several periods add up", {{9}, {14}, {12}}, 3, milliseconds(14)},
        {"the oldest of one period too many is forgotten", oneAfterTheOther, kept, milliseconds(99)},
        {"a period stays for the whole span", quietAfterOne, 2, milliseconds(31)},
        {"and not a period longer", forgottenAfterQuiet, 0, milliseconds(0)},
    };
    for (const Case& c : cases) {
        RecentLatency recent;
        for (std::size_t period = 0; period < c.periods.size(); ++period) {
            // NextPeriod runs only between periods, so n listed periods use n-1 calls, and the
            // single empty period of "nothing yet" uses none.
            if (period != 0) recent.NextPeriod();
            for (int ms : c.periods[period]) recent.Record(milliseconds(ms));
        }
        EXPECT_EQ(recent.Merged().Count(), c.count) << c.name;
        EXPECT_EQ(recent.Merged().Max(), c.max) << c.name;
    }
}

}  // namespace
}  // namespace nimbra
