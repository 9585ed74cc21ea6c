#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "link/acquisition_state.h"

namespace nimbra {
namespace {

// A reader waiting for the state's next change also wakes for news of its own, which the state's
// version does not show; a change wakes it as before.
TEST(AcquisitionStateWake, AWaitingReaderWakesForItsOwnNewsOrForAChange) {
    AcquisitionState state;
    std::atomic<bool> news{false};
    const std::uint64_t seen = state.Version();

    std::uint64_t woken = seen + 1;
    std::thread reader(
        [&] { woken = state.WaitForChangeOr(seen, std::chrono::hours(1), [&] { return news.load(); }); });
    news = true;
    state.WakeReaders();
    reader.join();
    EXPECT_EQ(woken, seen) << "news changes nothing in the state";

    news = false;
    std::thread changeReader(
        [&] { woken = state.WaitForChangeOr(seen, std::chrono::hours(1), [&] { return news.load(); }); });
    state.Modify([](AcquisitionData& data) { data.screenSizeX = 1; });
    changeReader.join();
    EXPECT_GT(woken, seen);
}

}  // namespace
}  // namespace nimbra
