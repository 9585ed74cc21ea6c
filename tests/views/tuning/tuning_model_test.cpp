/*
 * Tests a TuningModel that takes frames written into an AcquisitionState and, on its own schedule,
 * keeps a sliding noise window per geometry, a captured baseline and a delta, all read back
 * through TakeSnapshot. Frames are stored the way the decoder stores them, and every test waits on
 * framesTaken before it checks, because the model takes frames after Decode returns. The tests
 * cover the window across a geometry change, a new window length, a seek, baseline capture and its
 * drop, frames lost when the tap is full, and stop and start. The free functions FrameReportNodes,
 * Unavailable and BuildMap are checked against the same snapshots.
 */
#include "views/tuning/tuning_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "tests/support/wait_until.h"
#include "views/tuning/tuning_quantity.h"

namespace nimbra::tuning {
namespace {

using namespace std::chrono_literals;

// The array is exactly the window plus its offsets, so the window fills the bottom right of the
// array: WindowOf(3, 2, 1, 2) gives a 4 × 4 array whose window spans columns 1 to 3 and rows 2 to
// 3.
ArrayGeometry WindowOf(int columns, int rows, int columnOffset = 0, int rowOffset = 0) {
    return {.arraySampleWidth = 2,
            .arrayColumns = columns + columnOffset,
            .arrayRows = rows + rowOffset,
            .arrayColumnOffset = columnOffset,
            .arrayRowOffset = rowOffset,
            .arrayWindowColumns = columns,
            .arrayWindowRows = rows};
}

// One frame as the tests build it, before it is placed into the state's array.
struct Frame {
    ArrayGeometry geometry;
    std::vector<std::int32_t> cells;  // the window row by row
    InputClock::time_point arrived{};
};

// Stores a frame as the decoder does, so that the tap set on the state gets it.
void Decode(AcquisitionState& state, const Frame& frame) {
    state.ModifyFrame([&frame](AcquisitionData& data) {
        const ArrayGeometry& g = frame.geometry;
        data.geometry = g;
        // Window cell (row, column) lands at array index (row + rowOffset) × arrayColumns + column
        // + columnOffset; for WindowOf(3, 2, 1, 2), window cell (0, 0) goes to 2 × 4 + 1 = 9.
        for (int row = 0; row < g.arrayWindowRows; ++row)
            for (int column = 0; column < g.arrayWindowColumns; ++column)
                data.rawArray[static_cast<std::size_t>((row + g.arrayRowOffset) * g.arrayColumns + column +
                                                       g.arrayColumnOffset)] =
                    frame.cells[static_cast<std::size_t>(row * g.arrayWindowColumns + column)];
        // The decoded count and the newest arrival are set together, so the model can see a new
        // frame and the time it arrived.
        ++data.framesDecoded;
        data.newestInput = frame.arrived;
        return true;
    });
}

// Noisy values that differ by node and frame, some negative, some large.
Frame NoisyFrame(const ArrayGeometry& geometry, int index) {
    Frame frame{geometry, {}};
    const int nodes = geometry.arrayWindowColumns * geometry.arrayWindowRows;
    for (int node = 0; node < nodes; ++node)
        frame.cells.push_back(1000 * node - 300 + (index * 37 + node * 11) % 23 - (index * 7) % 5 * 40);
    // Arrivals are 24 ms apart from 1000 ms on, so each frame's arrival time is its own.
    frame.arrived = InputClock::time_point(std::chrono::milliseconds(1000 + 24 * index));
    return frame;
}

class TuningModelTest : public ::testing::Test {
  protected:
    // Members are built before this body runs, so the model already holds the state when its
    // initial values are set.
    TuningModelTest() { state.SetInitialValues(); }

    TuningSnapshot Snapshot() {
        TuningSnapshot snapshot;
        model->TakeSnapshot(snapshot);
        return snapshot;
    }
    bool WaitForFrames(std::uint64_t frames) {
        // Equality, not at least: a wait also fails if the model took more frames than the test
        // decoded.
        return testing::WaitUntil([&] { return Snapshot().framesTaken == frames; }, 20s);
    }

    // Declared before the model, so it is built first and outlives it.
    AcquisitionState state;
    std::unique_ptr<TuningModel> model =
        std::make_unique<TuningModel>(state, TuningModelOptions{.noiseFrames = 4, .tickWait = 5ms});
};

// The window's noise computed directly over the frames it should hold.
void ExpectNoiseOver(const TuningSnapshot& snapshot, const std::vector<Frame>& window,
                     const std::string& where) {
    // An ASSERT here stops only this helper; the calling test goes on.
    ASSERT_EQ(snapshot.noiseFrames, window.size()) << where;
    const std::size_t nodes = window.front().cells.size();
    ASSERT_EQ(snapshot.noisePeakToPeak.size(), nodes) << where;
    for (std::size_t node = 0; node < nodes; ++node) {
        std::int32_t low = window.front().cells[node];
        std::int32_t high = low;
        double sum = 0;
        for (const Frame& frame : window) {
            low = std::min(low, frame.cells[node]);
            high = std::max(high, frame.cells[node]);
            sum += frame.cells[node];
        }
        // RMS is taken about the mean and divided by the frame count, not by one less.
        const double mean = sum / static_cast<double>(window.size());
        double squares = 0;
        for (const Frame& frame : window) squares += (frame.cells[node] - mean) * (frame.cells[node] - mean);
        EXPECT_EQ(snapshot.noisePeakToPeak[node], high - low) << where << ", node " << node;
        // Peak to peak must match exactly, while RMS is a floating sum and is allowed 1e-9.
        EXPECT_NEAR(snapshot.noiseRms[node], std::sqrt(squares / static_cast<double>(window.size())), 1e-9)
            << where << ", node " << node;
    }
}

// Seven frames of a 3 × 2 window at an offset, then six of a 2 × 2 window with no offset. The
// noise after each frame must cover only frames of the current geometry.
TEST_F(TuningModelTest, SlidingNoiseIsThatOfTheLastFramesOfTheGeometry) {
    std::vector<Frame> frames;
    for (int index = 0; index < 7; ++index) frames.push_back(NoisyFrame(WindowOf(3, 2, 1, 2), index));
    for (int index = 7; index < 13; ++index) frames.push_back(NoisyFrame(WindowOf(2, 2), index));
    model->Start();
    for (std::size_t taken = 0; taken < frames.size(); ++taken) {
        Decode(state, frames[taken]);
        ASSERT_TRUE(WaitForFrames(taken + 1));
        // The window: up to 4 frames back, none of another geometry.
        std::size_t first = taken + 1 >= 4 ? taken + 1 - 4 : 0;
        // For example, after frame 8 the last four would start at 5, but frames 5 and 6 are of the
        // old geometry, so the window is frames 7 and 8. After frame 12 it is frames 9 to 12.
        if (taken >= 7) first = std::max<std::size_t>(first, 7);
        const std::vector<Frame> window(frames.begin() + static_cast<long>(first),
                                        frames.begin() + static_cast<long>(taken) + 1);
        const TuningSnapshot snapshot = Snapshot();
        ExpectNoiseOver(snapshot, window, "after frame " + std::to_string(taken));
        // raw is the newest frame's window cells, in window order, whatever the array's offsets.
        EXPECT_EQ(snapshot.raw, frames[taken].cells);
        EXPECT_EQ(snapshot.rawArrived, frames[taken].arrived) << "the map's frame keeps when it arrived";
    }
}

TEST_F(TuningModelTest, ANewWindowLengthStartsTheWindowAgain) {
    model->Start();
    for (int index = 0; index < 3; ++index) Decode(state, NoisyFrame(WindowOf(2, 2), index));
    ASSERT_TRUE(WaitForFrames(3));
    // The snapshot is read at once, with no wait, so the new length and the emptied window must
    // already show.
    model->SetNoiseFrames(2);
    TuningSnapshot snapshot = Snapshot();
    EXPECT_EQ(snapshot.noiseWindowFrames, 2u);
    // The window is emptied even though three frames were in it and two would fit.
    EXPECT_EQ(snapshot.noiseFrames, 0u);
    std::vector<Frame> frames;
    for (int index = 3; index < 6; ++index) {
        frames.push_back(NoisyFrame(WindowOf(2, 2), index));
        Decode(state, frames.back());
    }
    // framesTaken goes on from 3 to 6: the new length empties the noise window but leaves the
    // frame count alone.
    ASSERT_TRUE(WaitForFrames(6));
    // A window of two after frames 3, 4 and 5 holds only the last two.
    ExpectNoiseOver(Snapshot(), {frames[1], frames[2]}, "after the new length");
}

TEST_F(TuningModelTest, ASeekStartsTheNoiseWindowAgainAndKeepsTheBaseline) {
    model->Start();
    // Asked for before any frame, so frames 0 and 1 become the baseline, and it is held before the
    // seek.
    model->CaptureBaseline(2);
    for (int index = 0; index < 3; ++index) Decode(state, NoisyFrame(WindowOf(2, 2), index));
    ASSERT_TRUE(WaitForFrames(3));
    ASSERT_EQ(Snapshot().noiseFrames, 3u);

    // Frames decoded just before the seek may not have been taken yet when it is announced. The seek
    // itself leaves its frame in the state without decoding it.
    Decode(state, NoisyFrame(WindowOf(2, 2), 3));
    Decode(state, NoisyFrame(WindowOf(2, 2), 4));
    const Frame sought = NoisyFrame(WindowOf(2, 2), 9);
    state.Modify([&sought](AcquisitionData& data) {
        // The window is 2 × 2 with no offset, so copying from the array's start places the cells
        // exactly in the window.
        std::copy(sought.cells.begin(), sought.cells.end(), data.rawArray.begin());
    });
    model->RestartNoise();
    // Waits for the restart first; waiting only on framesTaken could see frames 3 and 4 taken
    // before the restart was handled.
    ASSERT_TRUE(testing::WaitUntil([&] { return Snapshot().noiseRestarts == 1; }, 20s));
    ASSERT_TRUE(WaitForFrames(5));
    TuningSnapshot snapshot = Snapshot();
    // Frames 3 and 4 are counted as taken, yet the window is empty: the restart clears them
    // whenever they were taken.
    EXPECT_EQ(snapshot.noiseFrames, 0u);
    EXPECT_EQ(snapshot.baselineState, noise::BaselineCapture::State::Held);
    EXPECT_EQ(snapshot.raw, sought.cells) << "the map shows the frame sought";

    std::vector<Frame> afterSeek = {NoisyFrame(WindowOf(2, 2), 10), NoisyFrame(WindowOf(2, 2), 11)};
    for (const Frame& frame : afterSeek) Decode(state, frame);
    ASSERT_TRUE(WaitForFrames(7));
    snapshot = Snapshot();
    ExpectNoiseOver(snapshot, afterSeek, "after the seek");
    EXPECT_EQ(snapshot.baselineState, noise::BaselineCapture::State::Held);
    // The baseline still rests on the two frames it captured before the seek.
    EXPECT_EQ(snapshot.baselineFramesTaken, 2u);
}

// The baseline is the per-node mean over the frames captured: node 0 gives (100 + 102 + 104) / 3 =
// 102 and node 2 gives (300 + 301 + 302) / 3 = 301.
TEST_F(TuningModelTest, BaselineIsTheMeanOfTheNextFramesAndDeltaIsCentredOnIt) {
    model->Start();
    const ArrayGeometry geometry = WindowOf(2, 2);
    model->CaptureBaseline(3);
    // Before any frame the hint counts 0 of 3 frames, for Delta as well as for Baseline.
    EXPECT_EQ(Unavailable(Quantity::Delta, Snapshot()), "Capturing the baseline: 0 of 3 frames.");
    Decode(state, {geometry, {100, 200, 300, 400}});
    Decode(state, {geometry, {102, 200, 301, 400}});
    ASSERT_TRUE(WaitForFrames(2));
    TuningSnapshot snapshot = Snapshot();
    EXPECT_EQ(snapshot.baselineState, noise::BaselineCapture::State::Capturing);
    EXPECT_EQ(snapshot.baselineFramesTaken, 2u);
    EXPECT_EQ(Unavailable(Quantity::Baseline, snapshot), "Capturing the baseline: 2 of 3 frames.");

    Decode(state, {geometry, {104, 200, 302, 400}});
    ASSERT_TRUE(WaitForFrames(3));
    snapshot = Snapshot();
    EXPECT_EQ(snapshot.baselineState, noise::BaselineCapture::State::Held);
    EXPECT_EQ(snapshot.baseline, (std::vector<double>{102, 200, 301, 400}));

    Decode(state, {geometry, {102, 700, 301, 399}});
    ASSERT_TRUE(WaitForFrames(4));
    snapshot = Snapshot();
    // Delta is the frame minus the baseline: 102 − 102 = 0, 700 − 200 = 500, 301 − 301 = 0 and 399
    // − 400 = −1.
    EXPECT_EQ(snapshot.delta, (std::vector<std::int64_t>{0, 500, 0, -1}));
    const TuningMap map = BuildMap({.quantity = Quantity::Delta}, snapshot);
    EXPECT_EQ(map.scale, MapScale::CentredOnZero);
    EXPECT_EQ(map.values, (std::vector<std::optional<double>>{0.0, 500.0, 0.0, -1.0}));

    // A frame of another geometry drops the held baseline, and the hint names both the old window
    // and the new array.
    Decode(state, {WindowOf(3, 1), {1, 2, 3}});
    ASSERT_TRUE(WaitForFrames(5));
    snapshot = Snapshot();
    EXPECT_EQ(snapshot.baselineState, noise::BaselineCapture::State::None);
    EXPECT_TRUE(snapshot.delta.empty());
    const std::optional<std::string> hint = Unavailable(Quantity::Delta, snapshot);
    ASSERT_TRUE(hint);
    EXPECT_NE(hint->find("2 × 2 window and was dropped: the array is now 3 × 1"), std::string::npos) << *hint;
    EXPECT_TRUE(BuildMap({.quantity = Quantity::Delta}, snapshot).values.empty());
}

// The map is set up with the report's window: 3 columns, 2 rows, first row 2, first column 1, and
// 6 nodes. Node 6 is past the map's last node, 5.
TEST(FrameReportNodesTest, FramesOnlyMapsOfTheReportsWindowAndOnlyTheirNodes) {
    noise::NoiseReport report;
    report.geometry = WindowOf(3, 2, 1, 2);
    TuningMap map;
    map.rows = 2;
    map.columns = 3;
    map.firstRow = 2;
    map.firstColumn = 1;
    map.values.resize(6);
    FrameReportNodes(map, {0, 5, 6}, &report);
    EXPECT_EQ(map.framed, (std::vector<std::size_t>{0, 5})) << "a node beyond the map is never framed";

    struct Case {
        const char* change;
        void (*apply)(TuningMap&);
    };
    // Each case changes one field of the map's window, and any mismatch with the report's window
    // must leave nothing framed.
    for (const Case& otherWindow : {Case{"rows", [](TuningMap& m) { m.rows = 3; }},
                                    Case{"columns", [](TuningMap& m) { m.columns = 2; }},
                                    Case{"first row", [](TuningMap& m) { m.firstRow = 0; }},
                                    Case{"first column", [](TuningMap& m) { m.firstColumn = 0; }}}) {
        TuningMap other = map;
        otherWindow.apply(other);
        FrameReportNodes(other, {0}, &report);
        EXPECT_TRUE(other.framed.empty()) << otherWindow.change;
    }
    FrameReportNodes(map, {0}, nullptr);
    EXPECT_TRUE(map.framed.empty()) << "no report, nothing framed";
}

// A clock that, while closed, holds every thread but the test's that reads it: the model's thread then
// waits, holding what it took, while the test decodes frames.
class GatedClock {
  public:
    // Called through the model's now option, so a model thread blocks here while the clock is
    // closed; it flags held_ and wakes WaitUntilHeld before it waits for Open.
    GuidedMeasurement::Clock::time_point Now() {
        std::unique_lock lock(mutex_);
        if (closed_ && std::this_thread::get_id() != test_) {
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !closed_; });
        }
        return GuidedMeasurement::Clock::now();
    }
    // held_ is cleared, so WaitUntilHeld only returns after a thread is stopped by this close.
    void Close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        held_ = false;
    }
    // Gives up after 20 s and returns false, so the test fails instead of hanging.
    bool WaitUntilHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [this] { return held_; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        closed_ = false;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Caught when the clock is built on the test's thread; that thread is never held, so the test
    // can still read the clock.
    const std::thread::id test_ = std::this_thread::get_id();
    bool closed_ = false;
    bool held_ = false;
};

// The tap holds 4 frames and the window is 100 long, so only the tap limits what is kept. Of the
// 10 frames decoded while the model thread is held, the newest 4 (frames 6 to 9) are taken and the
// other 6 are counted as dropped.
TEST_F(TuningModelTest, FramesTheTapDroppedAreCounted) {
    GatedClock clock;
    // Assigning destroys the fixture's model first, so only this model reads the state.
    model = std::make_unique<TuningModel>(
        state, TuningModelOptions{.noiseFrames = 100, .tickWait = 5ms, .tapCapacity = 4, .now = [&] {
                                      return clock.Now();
                                  }});
    model->Start();
    clock.Close();
    ASSERT_TRUE(clock.WaitUntilHeld());
    std::vector<Frame> frames;
    for (int index = 0; index < 10; ++index) {
        frames.push_back(NoisyFrame(WindowOf(2, 2), index));
        Decode(state, frames.back());
    }
    clock.Open();
    // Exactly 4 frames taken confirms that nothing was taken between Close and the hold.
    ASSERT_TRUE(WaitForFrames(4));
    const TuningSnapshot snapshot = Snapshot();
    EXPECT_EQ(snapshot.framesDropped, 6u);
    EXPECT_EQ(snapshot.raw, frames.back().cells);
    ExpectNoiseOver(snapshot, {frames.begin() + 6, frames.end()}, "after the drop");
}

TEST_F(TuningModelTest, AStoppedModelTakesNoFrames) {
    model->Start();
    Decode(state, NoisyFrame(WindowOf(2, 2), 0));
    ASSERT_TRUE(WaitForFrames(1));
    // Frame 1 is decoded while stopped: it must be neither taken nor counted as dropped.
    model->Stop();
    Decode(state, NoisyFrame(WindowOf(2, 2), 1));
    model->Start();
    Decode(state, NoisyFrame(WindowOf(2, 2), 2));
    ASSERT_TRUE(WaitForFrames(2));
    TuningSnapshot snapshot = Snapshot();
    EXPECT_EQ(snapshot.raw, NoisyFrame(WindowOf(2, 2), 2).cells);
    // Frames 0 and 2: stopping and starting again does not empty the noise window.
    EXPECT_EQ(snapshot.noiseFrames, 2u);
    EXPECT_EQ(snapshot.framesDropped, 0u);
}

}  // namespace
}  // namespace nimbra::tuning
