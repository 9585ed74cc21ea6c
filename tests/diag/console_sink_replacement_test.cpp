/*
 * Checks that SetConsoleSink(nullptr) does not return while a write to the old sink is still
 * running. HoldingSink blocks inside Write until Release is called. The test starts a writer and
 * waits until it is blocked. It then starts a remover and gives it up to 200 ms to return early
 * before releasing the write. The remover records whether the sink was still writing at the moment
 * removal returned.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "diag/console_log.h"
#include "tests/diag/working_folder_test.h"

namespace nimbra::diag {
namespace {

using namespace std::chrono_literals;

// Holds every write until released, so a test can catch a write in progress.
class HoldingSink : public ConsoleSink {
  public:
    // Marks itself as writing and notifies before blocking, so WaitUntilWriting wakes. The wait
    // gives up the mutex, so Release can set released_. Once released_ is true, later writes pass
    // straight through.
    void Write(std::string_view) override {
        std::unique_lock lock(mutex_);
        writing_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        writing_ = false;
    }
    void ApplyColour(int, int) override {}
    bool MoveCursor(int, int) override { return true; }

    // Returns false if no write starts within ten seconds, so a missing write fails the test
    // instead of hanging it.
    bool WaitUntilWriting() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [this] { return writing_; });
    }
    // Read under the mutex, so it sees the flag Write sets and clears.
    bool IsWriting() {
        std::lock_guard lock(mutex_);
        return writing_;
    }
    // Notifies under the lock, so a Write already waiting wakes and sees released_.
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    // Guards both flags; changed_ is signalled on every change to them.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool writing_ = false;
    bool released_ = false;
};

using ConsoleSinkReplacementTest = WorkingFolderTest;

TEST_F(ConsoleSinkReplacementTest, RemovingTheSinkWaitsForTheWriteInProgress) {
    HoldingSink sink;
    SetConsoleSink(&sink);
    // This call lands in HoldingSink::Write and stays there until Release.
    std::thread writer([] { WriteConsole("held\n"); });
    EXPECT_TRUE(sink.WaitUntilWriting());

    std::atomic<bool> removed = false;
    std::atomic<bool> writingWhenRemoved = false;
    std::thread remover([&] {
        SetConsoleSink(nullptr);
        // Read right after removal returns. If removal waited for the write, writing_ is already
        // false again.
        writingWhenRemoved = sink.IsWriting();
        removed = true;
    });
    // A removal that does not wait returns at once; give it that moment to show itself.
    const auto deadline = std::chrono::steady_clock::now() + 200ms;
    while (!removed && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);

    // Only now can the held write finish. A removal that waits for it returns after this point.
    sink.Release();
    writer.join();
    remover.join();
    EXPECT_FALSE(writingWhenRemoved);
    // The sink is gone once removal has returned.
    EXPECT_FALSE(HasConsoleSink());
}

}  // namespace
}  // namespace nimbra::diag
