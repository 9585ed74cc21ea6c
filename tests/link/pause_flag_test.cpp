#include "link/pause_flag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "link/run_flags.h"
#include "tests/support/wait_until.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;

// A paused worker's sleep is bounded far beyond the test's wait: the end of the pause and a stop each
// wake it at once.
TEST(PauseFlagTest, APausedSleepEndsWithThePauseOrTheStop) {
    const struct {
        const char* what;
        std::function<void(RunFlags&)> act;
    } cases[] = {
        {"the pause ends", [](RunFlags& flags) { flags.paused = false; }},
        {"the run stops", [](RunFlags& flags) { flags.stopped = 1; }},
    };
    for (const auto& c : cases) {
        RunFlags flags;
        flags.stopped = 0;
        flags.paused = true;
        std::atomic<int> looks{0};
        std::atomic<bool> awake{false};
        std::thread worker([&] {
            flags.stopped.SleepWhile(
                [&] {
                    ++looks;
                    return flags.paused.load();
                },
                30s);
            awake = true;
        });
        // Once the worker has looked, it is asleep or about to be: the change must wake it.
        ASSERT_TRUE(testing::WaitUntil([&] { return looks.load() > 0; }));
        c.act(flags);
        EXPECT_TRUE(testing::WaitUntil([&] { return awake.load(); })) << c.what;
        worker.join();
    }
}

}  // namespace
}  // namespace nimbra
