#include "views/screen/screen_updater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "link/byte_queue.h"
#include "tests/support/wait_until.h"
#include "tests/views/screen/screen_fakes.h"

using namespace nimbra;
using nimbra::testing::RecordingCanvas;
using nimbra::testing::RecordingHistory;
using nimbra::testing::WaitUntil;

namespace {

struct UpdaterFixture : ::testing::Test {
    void SetUp() override { state.ClearTouchHistory(); }

    void Reply(std::string_view text) {
        ByteQueue queue;
        for (char byte : text) queue.Push(static_cast<std::uint8_t>(byte));
        replies.PumpReplyBytes(queue);
    }
    ScreenCycleSources Sources() {
        return {state, canvas, functions, history, [] { return std::string("now"); }};
    }

    AcquisitionState state;
    ReplyAssembler replies;
    std::atomic<int> protocolMode{0};
    RecordingCanvas canvas;
    ScreenFunctions functions;
    RecordingHistory history;
};

TEST_F(UpdaterFixture, BinaryModeSizesTheCanvasFirstThenShowsTheDecodedTouch) {
    state.Modify([](AcquisitionData& data) {
        data.screenSizeX = 640;
        data.screenSizeY = 400;
        data.currentTouch.numPoints = 1;
        data.currentTouch.points[0] = {10, 20, 0};
    });
    ScreenUpdater updater(Sources(), replies, protocolMode);
    updater.Change([](ScreenCycles& cycles) { cycles.Choices().autoSize = true; });
    updater.Start();
    ScreenFields fields;
    ASSERT_TRUE(WaitUntil([&] { return updater.TakeFields(fields); }));
    EXPECT_EQ(fields, (ScreenFields{"(10, 20)", "1", "640", "400"}));
    updater.Stop();
    EXPECT_FALSE(updater.Running());
    EXPECT_EQ(canvas.Calls().front(), "Resize 640 400");
}

// A seek draws the history through a change as soon as the view runs; the thread, however late it
// starts, must not clear that drawing.
TEST_F(UpdaterFixture, WhatAChangeDrawsRightAfterStartStays) {
    ScreenUpdater updater(Sources(), replies, protocolMode);
    updater.Start();
    updater.Change([this](ScreenCycles&) { canvas.Line(1, 2, 3, 4, 5, Rgb{}); });
    ASSERT_TRUE(WaitUntil([&] { return updater.Sleeps() >= 1; }));
    updater.Stop();
    const std::vector<std::string> calls = canvas.Calls();
    const auto callOf = [](std::string_view start) {
        return [start](const std::string& call) { return call.starts_with(start); };
    };
    const auto drawn = std::find_if(calls.begin(), calls.end(), callOf("Line 1 2 3 4"));
    ASSERT_NE(drawn, calls.end());
    EXPECT_EQ(std::find_if(drawn, calls.end(), callOf("Resize")), calls.end());
}

TEST_F(UpdaterFixture, ReadsTheBridgeRepliesInTheI2cModes) {
    Reply("$0100640032FFFFFFFF0000#OK");
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        protocolMode = mode;
        ScreenUpdater updater(Sources(), replies, protocolMode);
        updater.Start();
        ScreenFields fields;
        ASSERT_TRUE(WaitUntil([&] { return updater.TakeFields(fields); }));
        EXPECT_EQ(fields.status, "[X1:100][Y1:50]");
        EXPECT_EQ(fields.touchCount, " 1");
        ASSERT_NE(replies.ReplyStamp(), InputClock::time_point{});
        EXPECT_EQ(canvas.LastInput(), replies.ReplyStamp()) << "the picture comes from the reply";
    }
    EXPECT_EQ(state.Read([](const AcquisitionData& data) { return int{data.currentTouch.numPoints}; }), 1);
}

// A START right after a STOP waits for the old thread's last cycle: the frames come from one thread
// after another, never from two in turn, and never overlap the window's changes.
TEST_F(UpdaterFixture, StartRightAfterStopNeverLeavesTwoThreads) {
    Reply("$01FFFFFFFFFFFFFFFF0005#OK");
    protocolMode = 2;
    ScreenUpdater updater(Sources(), replies, protocolMode);
    for (int round = 0; round < 20; ++round) {
        updater.Start();
        const std::uint64_t cycles = updater.Cycles();
        ASSERT_TRUE(WaitUntil([&] { return updater.Cycles() > cycles; }));
        updater.Stop();
    }
    updater.Start();
    const std::uint64_t cycles = updater.Cycles();
    ASSERT_TRUE(WaitUntil([&] { return updater.Cycles() > cycles + 5; }));
    updater.Stop();

    const std::vector<std::thread::id> threads = canvas.FrameThreads();
    std::vector<std::thread::id> finished;
    for (std::size_t i = 1; i < threads.size(); ++i) {
        if (threads[i] == threads[i - 1]) continue;
        finished.push_back(threads[i - 1]);
        EXPECT_EQ(std::count(finished.begin(), finished.end(), threads[i]), 0)
            << "a stopped thread cycled again after its successor started";
    }
    EXPECT_EQ(canvas.Overlaps(), 0);
}

// A key panel that takes its time, so that a cycle lasts long enough for a change to fall into it.
class SlowKeys final : public ScreenFunctions {
  public:
    int LightKey(std::int32_t, std::int32_t) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return kNoKey;
    }
};

// Passes a key's pause as fast as an ordinary one, so that cycles follow each other closely.
class HurriedClock final : public CycleClock {
  public:
    void Wait(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
              std::chrono::milliseconds pause, const std::function<bool()>& stopped) override {
        wake.wait_for(lock, std::min(pause, ScreenUpdater::kCyclePause), stopped);
    }
};

TEST_F(UpdaterFixture, ChangesRunBetweenCyclesNeverDuringOne) {
    Reply("$0100640032FFFFFFFF0000#OK");
    protocolMode = 1;
    SlowKeys keys;
    HurriedClock clock;
    ScreenUpdater updater({state, canvas, keys, history, [] { return std::string("now"); }}, replies,
                          protocolMode, &clock);
    updater.Change([](ScreenCycles& cycles) { cycles.Choices().function = ScreenFunction::Button; });
    updater.Start();
    ASSERT_TRUE(WaitUntil([&] { return updater.Cycles() >= 1; }));
    for (int change = 0; change < 200; ++change) {
        updater.Change([change](ScreenCycles& cycles) {
            cycles.Choices().historyOn = change % 2 == 0;
            cycles.ClearCanvas();
        });
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    updater.Stop();
    EXPECT_EQ(canvas.Overlaps(), 0) << "a change ran while a cycle drew";
}

TEST_F(UpdaterFixture, FieldsAreTakenWhenTheyChange) {
    Reply("$0100640032FFFFFFFF0000#OK");
    protocolMode = 1;
    ScreenUpdater updater(Sources(), replies, protocolMode);
    updater.Start();
    ASSERT_TRUE(WaitUntil([&] { return updater.Cycles() >= 1; }));
    updater.Change([](ScreenCycles& cycles) { cycles.SetSizeFields("640", "x"); });
    ScreenFields fields;
    ASSERT_TRUE(updater.TakeFields(fields));
    EXPECT_EQ(fields, (ScreenFields{"[X1:100][Y1:50]", " 1", "640", "x"}));
    const std::uint64_t cycles = updater.Cycles();
    ASSERT_TRUE(WaitUntil([&] { return updater.Cycles() > cycles + 2; }));
    EXPECT_FALSE(updater.TakeFields(fields)) << "cycles that write the same texts change nothing";
    updater.Stop();
    const std::vector<std::string> calls = canvas.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Resize 640 320"), 1);
}

// Stops and frees the updater on another thread, as the window does, and expects both to end rather
// than wait out whatever pause the updater is in.
void ExpectStopAndFreeToEndPromptly(std::unique_ptr<ScreenUpdater>& updater) {
    std::atomic<bool> ended{false};
    std::thread stopper([&] {
        updater->Stop();
        updater.reset();
        ended = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return ended.load(); }));
    stopper.join();
}

void HoldFinger(AcquisitionState& state, std::int8_t points) {
    state.Modify([points](AcquisitionData& data) {
        data.screenSizeX = 800;
        data.screenSizeY = 480;
        data.currentTouch.numPoints = points;
        data.currentTouch.points[0] = {250, 130, 0};
    });
}

// With no finger down and nothing new, a cycle would repeat the last one: the binary-mode updater
// sleeps. A finger down keeps it cycling although no new frame comes: every touching cycle makes a
// History record.
TEST_F(UpdaterFixture, SleepsWithoutAFingerAndRecordsEveryCycleWithOne) {
    ScreenUpdater updater(Sources(), replies, protocolMode);
    updater.Change([](ScreenCycles& cycles) { cycles.Choices().historyOn = true; });
    updater.Start();
    ASSERT_TRUE(WaitUntil([&] { return updater.Sleeps() >= 1; }));
    EXPECT_TRUE(history.Records().empty());

    HoldFinger(state, 1);
    ASSERT_TRUE(WaitUntil([&] { return history.Records().size() >= 5; })) << "one frame, a record per cycle";
    const std::uint64_t sleeps = updater.Sleeps();
    HoldFinger(state, 0);
    ASSERT_TRUE(WaitUntil([&] { return updater.Sleeps() > sleeps; }));
    updater.Stop();
}

// A change of the window's can change what a cycle without a finger does (the function, the picture
// viewer's zoom): a sleeping updater wakes for a cycle after it, and the window hears of it.
TEST_F(UpdaterFixture, AChangeWakesASleepingUpdaterAndIsNews) {
    std::atomic<int> news{0};
    ScreenUpdater updater(Sources(), replies, protocolMode, nullptr, [&news] { ++news; });
    updater.Start();
    ASSERT_TRUE(WaitUntil([&] { return updater.Sleeps() >= 1; }));
    const std::uint64_t cycles = updater.Cycles();
    const int heard = news.load();
    updater.Change([](ScreenCycles& cycles) { cycles.Choices().function = ScreenFunction::Button; });
    EXPECT_EQ(news.load(), heard + 1);
    ASSERT_TRUE(WaitUntil([&] { return updater.Cycles() > cycles; }));

    HoldFinger(state, 1);
    ASSERT_TRUE(WaitUntil([&] { return news.load() > heard + 1; })) << "a touching cycle is news";
    ScreenFields fields;
    EXPECT_TRUE(updater.TakeFields(fields));
    EXPECT_EQ(fields.touchCount, "1");
}

// A zoom bar the test moves, for the cycles to find.
class MovableZoomBar final : public ScreenFunctions {
  public:
    bool TakeZoomBarMoved() override { return moved.exchange(false); }
    std::atomic<bool> moved{false};
};

// A finger held still keeps the cycles coming, but only a cycle that gives the window something to show
// is news: a prompt for nothing would hold back the next real one by a screen refresh.
TEST_F(UpdaterFixture, TouchingCyclesAreNewsOnlyWhenTheFieldsOrTheZoomBarChange) {
    MovableZoomBar zoomBar;
    std::atomic<int> news{0};
    ScreenUpdater updater({state, canvas, zoomBar, history, [] { return std::string("now"); }}, replies,
                          protocolMode, nullptr, [&news] { ++news; });
    HoldFinger(state, 1);
    updater.Start();
    ScreenFields fields;
    ASSERT_TRUE(WaitUntil([&] { return updater.TakeFields(fields); }));
    // The cycle that was under way when the fields were taken has announced what it found.
    const std::uint64_t afterTaking = updater.Cycles();
    ASSERT_TRUE(WaitUntil([&] { return updater.Cycles() > afterTaking + 1; }));
    const int heard = news.load();
    const std::uint64_t cycles = updater.Cycles();
    ASSERT_TRUE(WaitUntil([&] { return updater.Cycles() > cycles + 3; }));
    EXPECT_EQ(news.load(), heard) << "touching cycles that change nothing shown";

    zoomBar.moved = true;
    ASSERT_TRUE(WaitUntil([&] { return news.load() > heard; })) << "a moved zoom bar is news";
    updater.Stop();
}

TEST_F(UpdaterFixture, StopEndsTheSleep) {
    for (int round = 0; round < 5; ++round) {
        auto updater = std::make_unique<ScreenUpdater>(Sources(), replies, protocolMode);
        updater->Start();
        ASSERT_TRUE(WaitUntil([&] { return updater->Sleeps() >= 1; }));
        ExpectStopAndFreeToEndPromptly(updater);
    }
}

// A clock that moves on at once by each pause asked for; the records' TIME is its reading in ms.
class SteppingClock final : public CycleClock {
  public:
    void Wait(std::condition_variable&, std::unique_lock<std::mutex>&, std::chrono::milliseconds pause,
              const std::function<bool()>&) override {
        nowMs_ += pause.count();
    }
    // Read by the updater's thread only, as the cycles' time.
    std::string Now() const { return std::to_string(nowMs_); }

  private:
    std::int64_t nowMs_ = 0;
};

// Holds one finger down with the Button function chosen and the History on, in either protocol.
struct HeldKey {
    const char* name;
    int protocolMode;
};

const HeldKey kHeldKeys[] = {{"binary", 0}, {"bridge", 1}};

TEST_F(UpdaterFixture, AHeldKeyMakesOneRecordPerKeyPauseNotOnePerCycle) {
    for (const HeldKey& held : kHeldKeys) {
        SCOPED_TRACE(held.name);
        RecordingHistory records;
        Reply("$0100FA0082FFFFFFFF0000#OK");
        state.Modify([](AcquisitionData& data) {
            data.screenSizeX = 800;
            data.screenSizeY = 480;
            data.currentTouch.numPoints = 1;
            data.currentTouch.points[0] = {250, 130, 0};
        });
        protocolMode = held.protocolMode;
        SteppingClock clock;
        {
            ScreenUpdater updater({state, canvas, functions, records, [&clock] { return clock.Now(); }},
                                  replies, protocolMode, &clock);
            updater.Change([](ScreenCycles& cycles) {
                cycles.Choices().function = ScreenFunction::Button;
                cycles.Choices().historyOn = true;
            });
            updater.Start();
            ASSERT_TRUE(WaitUntil([&] { return records.Records().size() >= 4; }));
        }
        const std::vector<HistoryRecord> written = records.Records();
        for (std::size_t i = 1; i < written.size(); ++i) {
            EXPECT_GE(std::stoll(written[i].time) - std::stoll(written[i - 1].time),
                      ScreenUpdater::kKeyCyclePause.count())
                << "record " << i << ": " << written[i].event;
        }
    }
}

TEST_F(UpdaterFixture, CyclesWithoutAKeyKeepTheirOwnPace) {
    state.Modify([](AcquisitionData& data) {
        data.screenSizeX = 800;
        data.screenSizeY = 480;
        data.currentTouch.numPoints = 1;
        data.currentTouch.points[0] = {250, 130, 0};
    });
    SteppingClock clock;
    RecordingHistory records;
    {
        ScreenUpdater updater({state, canvas, functions, records, [&clock] { return clock.Now(); }}, replies,
                              protocolMode, &clock);
        updater.Change([](ScreenCycles& cycles) { cycles.Choices().historyOn = true; });
        updater.Start();
        ASSERT_TRUE(WaitUntil([&] { return records.Records().size() >= 2; }));
    }
    const std::vector<HistoryRecord> written = records.Records();
    EXPECT_EQ(std::stoll(written[1].time) - std::stoll(written[0].time), ScreenUpdater::kCyclePause.count());
}

// Waits on the updater's condition like the real clock, but a hundred times as long: a key's pause is a
// minute, which only a Stop() that wakes the updater ends in time.
class SlowClock final : public CycleClock {
  public:
    void Wait(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
              std::chrono::milliseconds pause, const std::function<bool()>& stopped) override {
        if (pause >= ScreenUpdater::kKeyCyclePause) ++keyPauses;
        wake.wait_for(lock, pause * 100, stopped);
    }
    std::atomic<int> keyPauses{0};
};

TEST_F(UpdaterFixture, StopEndsTheWaitAfterAKeyAtOnce) {
    for (const HeldKey& held : kHeldKeys) {
        SCOPED_TRACE(held.name);
        Reply("$0100FA0082FFFFFFFF0000#OK");
        state.Modify([](AcquisitionData& data) {
            data.currentTouch.numPoints = 1;
            data.currentTouch.points[0] = {250, 130, 0};
        });
        protocolMode = held.protocolMode;
        SlowClock clock;
        auto updater = std::make_unique<ScreenUpdater>(Sources(), replies, protocolMode, &clock);
        updater->Change([](ScreenCycles& cycles) { cycles.Choices().function = ScreenFunction::Button; });
        updater->Start();
        ASSERT_TRUE(WaitUntil([&] { return clock.keyPauses.load() >= 1; }));
        ExpectStopAndFreeToEndPromptly(updater);
    }
}

}  // namespace
