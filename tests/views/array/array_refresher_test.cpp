/*
 * Drives an ArrayRefresher on its own thread against a real AcquisitionState, ReplyAssembler and
 * settings file, plus a console that records threads, and checks what its snapshots hold. Each
 * test builds the refresher from the fixture's Sources and calls Start. Because the cycles run
 * asynchronously, the test then polls with WaitUntil on TakeSnapshot, Cycles or Sleeps.
 * TakeSnapshot returns true only while a result is waiting that has not been taken, so tests drain
 * it once to tell old results from new ones. Changes, cell options and new input must wake a
 * sleeping refresher, and Stop must end its thread before a following Start.
 */
#include "views/array/array_refresher.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "link/byte_queue.h"
#include "settings/settings_location.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

using namespace nimbra;
using nimbra::testing::WaitUntil;

namespace {

// Remembers which thread printed each reply the cycles read.
class ThreadRecordingConsole final : public ConsoleOutput {
  public:
    // Guarded because cycles call this on the refresher thread while Threads may copy the list
    // from the test thread.
    void Console(std::string_view) override {
        std::lock_guard lock(mutex_);
        threads_.push_back(std::this_thread::get_id());
    }
    void Log(std::string_view) override {}
    // Returns a copy taken under the lock, so the caller can walk it while cycles go on.
    std::vector<std::thread::id> Threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

  private:
    // Mutable so that the const Threads can still lock it.
    mutable std::mutex mutex_;
    std::vector<std::thread::id> threads_;
};

// Each test's refresher is a local, so it is destroyed before these members and the sources it was
// given outlive its thread.
struct RefresherFixture : ::testing::Test {
    void SetUp() override { state.SetInitialValues(); }

    // Feeds the text byte by byte through a ByteQueue into the assembler, as if the bridge had
    // sent it.
    void Reply(std::string_view text) {
        ByteQueue queue;
        for (char byte : text) queue.Push(static_cast<std::uint8_t>(byte));
        replies.PumpReplyBytes(queue);
    }

    ArraySources Sources() { return {state, replies, protocolMode, settings, console}; }

    nimbra::testing::TempFolder folder;
    // Declared after folder because members are built in declaration order and this file lives
    // inside the folder's path.
    SettingsFile settings{folder.Path() / "nimbra.ini"};
    AcquisitionState state;
    ReplyAssembler replies;
    // Atomic because the refresher thread reads it. At 0 the cycles take the state's raw array, as
    // in the first test; the reply tests set 1 or 2.
    std::atomic<int> protocolMode{0};
    ThreadRecordingConsole console;
};

TEST_F(RefresherFixture, CyclesShowTheDecodedFrameUntilStopped) {
    state.Modify([](AcquisitionData& data) {
        data.geometry = {.arraySampleWidth = 2,
                         .arrayColumns = 3,
                         .arrayRows = 2,
                         .arrayWindowColumns = 3,
                         .arrayWindowRows = 2};
        // Six values fill the 3 × 2 window, so display[5] reads 105 and grid cell (2, 3), past the
        // header row and column, is the last data cell.
        for (int i = 0; i < 6; ++i) data.rawArray[i] = 100 + i;
    });
    ArrayRefresher refresher(Sources(), {});
    refresher.Start();
    ArraySnapshot snapshot;
    // Polls until a snapshot with the new 3-column geometry arrives; an earlier take may still
    // hold the initial layout.
    ASSERT_TRUE(WaitUntil([&] { return refresher.TakeSnapshot(snapshot) && snapshot.columns == 3; }));
    EXPECT_EQ(snapshot.rows, 2);
    EXPECT_EQ(snapshot.display[5], 105);
    EXPECT_EQ(snapshot.grid.Cell(2, 3).background, (Rgb{255, 8, 8}));
    refresher.Stop();
    EXPECT_FALSE(refresher.Running());
}

TEST_F(RefresherFixture, ReadsTheBridgeRepliesInTheI2cModes) {
    // With the 16Bit key set, each value of the reply is read as 16 bits; the checks below expect
    // 300 and 65535.
    settings.WriteString(kNimbraSection, "16Bit", "1");
    Reply("$00012CFFFF#OK");
    protocolMode = 1;
    ArrayRefresher refresher(Sources(), {});
    refresher.Start();
    ArraySnapshot snapshot;
    ASSERT_TRUE(WaitUntil([&] { return refresher.TakeSnapshot(snapshot) && snapshot.display[1] == 65535; }));
    EXPECT_EQ(snapshot.display[0], 300);
    // Two default time points would compare equal, so the reply must carry a real stamp for the
    // next check to mean anything.
    ASSERT_NE(replies.ReplyStamp(), InputClock::time_point{});
    EXPECT_EQ(snapshot.newestInput, replies.ReplyStamp()) << "the cells come from the reply";
}

// A fresh machine has no "16Bit" key and the main window shows the box unchecked: the replies are read as
// 8-bit values then, two characters a value.
TEST_F(RefresherFixture, WithoutASixteenBitKeyTheRepliesAreReadAsTheUncheckedBoxSays) {
    Reply("$00012CFFFF#OK");
    protocolMode = 1;
    ArrayRefresher refresher(Sources(), {});
    refresher.Start();
    ArraySnapshot snapshot;
    // Read as 8 bits a value, the same reply gives 1 and 44 for the first two cells.
    ASSERT_TRUE(WaitUntil([&] { return refresher.TakeSnapshot(snapshot) && snapshot.display[1] == 44; }));
    EXPECT_EQ(snapshot.display[0], 1);
    refresher.Stop();
}

// A START right after a STOP waits for the old thread's last cycle: the cycles come from one thread
// after another, never from two in turn.
TEST_F(RefresherFixture, StartRightAfterStopNeverLeavesTwoThreads) {
    // In mode 2 each cycle reads this reply, and the console records the thread that printed it.
    Reply("$000001#OK");
    protocolMode = 2;
    ArrayRefresher refresher(Sources(), {});
    for (int round = 0; round < 20; ++round) {
        refresher.Start();
        // Counting from after Start makes each round wait for a cycle of its own thread before
        // stopping it.
        const std::uint64_t cycles = refresher.Cycles();
        ASSERT_TRUE(WaitUntil([&] { return refresher.Cycles() > cycles; }));
        refresher.Stop();
    }
    refresher.Start();
    const std::uint64_t cycles = refresher.Cycles();
    // More than five further cycles give any surviving old thread room to interleave with the last
    // one.
    ASSERT_TRUE(WaitUntil([&] { return refresher.Cycles() > cycles + 5; }));
    refresher.Stop();

    const std::vector<std::thread::id> threads = console.Threads();
    std::vector<std::thread::id> finished;
    // Walks the recorded threads in order. Each time the thread changes, the one before counts as
    // finished, and the new one must not be among the finished. For A, A, B, A the last A fails,
    // since A finished when B began.
    for (std::size_t i = 1; i < threads.size(); ++i) {
        if (threads[i] == threads[i - 1]) continue;
        finished.push_back(threads[i - 1]);
        EXPECT_EQ(std::count(finished.begin(), finished.end(), threads[i]), 0)
            << "a stopped thread cycled again after its successor started";
    }
}

// A cycle over the same input computes the same picture: the thread sleeps until new input, and the
// window repaints only for it.
TEST_F(RefresherFixture, OnlyNewInputIsCycledForAndAsksForARepaint) {
    ArrayRefresher refresher(Sources(), {});
    refresher.Start();
    // Without new input the thread sleeps after its cycles; the first sleep marks that point.
    ASSERT_TRUE(WaitUntil([&] { return refresher.Sleeps() >= 1; }));
    const std::uint64_t cycles = refresher.Cycles();
    ArraySnapshot snapshot;
    // Drains the first result so the next take can show there is nothing new.
    refresher.TakeSnapshot(snapshot);
    EXPECT_FALSE(refresher.TakeSnapshot(snapshot));

    state.Modify([](AcquisitionData& data) { data.rawArray[0] = 42; });
    ASSERT_TRUE(WaitUntil([&] { return refresher.TakeSnapshot(snapshot) && snapshot.display[0] == 42; }));
    ASSERT_TRUE(WaitUntil([&] { return refresher.Sleeps() >= 2; }));
    EXPECT_EQ(refresher.Cycles(), cycles + 1) << "one cycle for the one new frame";
}

// A new geometry's text shows for one cycle; the next cycle's point text replaces it although the
// frame is the same, before the thread sleeps.
TEST_F(RefresherFixture, TheGeometryTextGivesWayToThePointsOnTheNextCycle) {
    state.Modify([](AcquisitionData& data) {
        data.geometry = {.arraySampleWidth = 2,
                         .arrayColumns = 3,
                         .arrayRows = 2,
                         .arrayWindowColumns = 3,
                         .arrayWindowRows = 2};
    });
    ArrayRefresher refresher(Sources(), {});
    refresher.Start();
    // The first cycle shows the geometry text and the second the empty point text, both before the
    // first sleep, hence two cycles.
    ASSERT_TRUE(WaitUntil([&] { return refresher.Sleeps() >= 1; }));
    ArraySnapshot snapshot;
    ASSERT_TRUE(refresher.TakeSnapshot(snapshot));
    EXPECT_EQ(snapshot.columns, 3);
    EXPECT_EQ(snapshot.figures.infoText, "");
    EXPECT_EQ(refresher.Cycles(), 2u);
}

// The user's choices reach a refresher that sleeps for want of new input.
TEST_F(RefresherFixture, OptionsAndChangesWakeASleepingRefresher) {
    state.Modify([](AcquisitionData& data) { data.rawArray[0] = 5; });
    ArrayRefresher refresher(Sources(), {});
    refresher.Start();
    ASSERT_TRUE(WaitUntil([&] { return refresher.Sleeps() >= 1; }));
    ArraySnapshot snapshot;
    refresher.TakeSnapshot(snapshot);
    // Set while the thread sleeps; the text 5 can only appear if setting the options wakes it.
    refresher.SetCellOptions({.displayChannels = true});
    ASSERT_TRUE(
        WaitUntil([&] { return refresher.TakeSnapshot(snapshot) && snapshot.grid.Cell(1, 1).text == "5"; }));

    ASSERT_TRUE(WaitUntil([&] { return refresher.Sleeps() >= 2; }));
    // An offset of 10 on the raw 5 gives the text 15.
    refresher.Change([](ArrayAnalysis& analysis) { analysis.SetOffset(10); });
    ASSERT_TRUE(
        WaitUntil([&] { return refresher.TakeSnapshot(snapshot) && snapshot.grid.Cell(1, 1).text == "15"; }));
}

// The window hears of every result it has not taken, from the cycles and from its own changes alike.
TEST_F(RefresherFixture, NewsComesWithEverythingThereIsToTake) {
    std::atomic<int> news{0};
    // The callback counts news. Change calls it on the test thread, so the count is 1 straight
    // after, with no wait.
    ArrayRefresher refresher(Sources(), {}, [&news] { ++news; });
    ArraySnapshot snapshot;
    refresher.TakeSnapshot(snapshot);
    refresher.Change([](ArrayAnalysis& analysis) { analysis.SetOffset(1); });
    EXPECT_EQ(news.load(), 1);
    EXPECT_TRUE(refresher.TakeSnapshot(snapshot));

    refresher.Start();
    // The first cycle's result brings the second piece of news.
    ASSERT_TRUE(WaitUntil([&] { return news.load() >= 2; }));
    EXPECT_TRUE(refresher.TakeSnapshot(snapshot));
    ASSERT_TRUE(WaitUntil([&] { return refresher.Sleeps() >= 1; }));
    const int heard = news.load();
    state.Modify([](AcquisitionData& data) { data.rawArray[0] = 42; });
    ASSERT_TRUE(WaitUntil([&] { return news.load() > heard; }));
    EXPECT_TRUE(refresher.TakeSnapshot(snapshot));
    // The new 42 plus the offset of 1 set above.
    EXPECT_EQ(snapshot.display[0], 43);
}

// Stopping wakes a sleeping refresher: a STOP and a START straight after it find the thread gone.
TEST_F(RefresherFixture, StopEndsTheSleep) {
    // No input arrives here, so each started thread soon sleeps and Stop finds it asleep; the loop
    // only goes on if Stop returns.
    ArrayRefresher refresher(Sources(), {});
    for (int round = 0; round < 5; ++round) {
        const std::uint64_t sleeps = refresher.Sleeps();
        refresher.Start();
        ASSERT_TRUE(WaitUntil([&] { return refresher.Sleeps() > sleeps; }));
        refresher.Stop();
    }
}

TEST_F(RefresherFixture, ChangesBetweenCyclesReachTheNextSnapshot) {
    ArrayRefresher refresher(Sources(), {});
    ArraySnapshot snapshot;
    // A new refresher has its first snapshot waiting before any cycle has run.
    ASSERT_TRUE(refresher.TakeSnapshot(snapshot));
    EXPECT_FALSE(refresher.TakeSnapshot(snapshot)) << "nothing changed since the last take";
    // Both changes come before Start and must reach the first cycle: raw 0 plus offset 7 shows as
    // 7 in the first data cell.
    refresher.Change([](ArrayAnalysis& analysis) { analysis.SetOffset(7); });
    refresher.SetCellOptions({.displayChannels = true});
    refresher.Start();
    ASSERT_TRUE(
        WaitUntil([&] { return refresher.TakeSnapshot(snapshot) && snapshot.grid.Cell(1, 1).text == "7"; }));
}

}  // namespace
