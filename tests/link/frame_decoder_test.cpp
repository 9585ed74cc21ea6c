/*
 * Feeds encoded record payloads to FrameDecoder and checks two things: what it echoes to the
 * console and log, and what it leaves in AcquisitionState. The fixture wires one state and one
 * capturing RecordingOutput to one decoder. Each test builds records with RecordEncoder, decodes
 * them and reads a snapshot. The tests cover the configuration echo, the device message, the touch
 * history ring, geometry and raw block placement, and short input read as zero. They also cover
 * taking frames from a FrameQueue, arrival times, and readers running on other threads.
 */
#include "link/frame_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <numeric>
#include <thread>

#include "link/record_encoder.h"
#include "tests/link/recording_output.h"

namespace nimbra {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Points = std::vector<TouchPoint>;

class FrameDecoderTest : public ::testing::Test {
  protected:
    // Initial values are set before any decoding, so every expectation about untouched entries
    // compares against them rather than against default-constructed members.
    FrameDecoderTest() { state.SetInitialValues(); }

    void Decode(const Bytes& payload) { decoder.DecodePayload(payload); }
    // Payload does not consume the encoder, so the same records can be decoded again later, as the
    // arrival-time test does.
    void Decode(RecordEncoder& records) { Decode(records.Payload()); }
    // Each call decodes one touch-report record on its own; withZ selects the form that carries a
    // z value per point.
    void Report(const Points& points, bool withZ = false) {
        RecordEncoder records;
        Decode(records.TouchReport(points, withZ));
    }
    AcquisitionData Data() const { return state.Snapshot(); }

    AcquisitionState state;
    testing::RecordingOutput output;
    // Members are initialised in declaration order, so state and output already exist when the
    // decoder takes them.
    FrameDecoder decoder{state, output};
};

TEST_F(FrameDecoderTest, EchoesTheConfigurationTextToConsoleAndLog) {
    struct Case {
        const char* name;
        Bytes payload;
        std::string console;
    };
    // Each point is x, y, z; the 2D form drops z, so these print as (x,y) pairs.
    const Points twoPoints = {{100, 200, 0}, {300, 400, 0}};
    const std::vector<Case> cases = {
        {"touch report and screen size",
         RecordEncoder().TouchReport(twoPoints, false).ScreenSize(2, 800, 480).Take(),
         "config > (100,200),(300,400),[800,480](2);\n"},
        {"3D report", RecordEncoder().TouchReport(Points{{1, 2, 3}}, true).Take(), "config > (1,2,3),\n"},
        {"coordinates shown unsigned", RecordEncoder().TouchReport(Points{{-1, -32768, 0}}, false).Take(),
         "config > (65535,32768),\n"},
        {"record without text", RecordEncoder().Geometry(1, 21, 13).Take(), "config > \n"},
        {"unknown record skipped by its length",
         RecordEncoder().Record(0x99, Bytes{1, 0x81, 0, 5}).ScreenSize(1, 2, 3).Take(),
         "config > [2,3](1);\n"},
    };
    // The output is cleared per case so each expectation sees only that case's echo.
    for (const Case& c : cases) {
        output.Clear();
        Decode(c.payload);
        EXPECT_EQ(output.ConsoleText(), c.console) << c.name;
        // The log gets the same text as the console, minus the "config > " prefix.
        EXPECT_EQ(output.LogText(), c.console.substr(std::string("config > ").size())) << c.name;
    }
}

TEST_F(FrameDecoderTest, RepeatsTheLastDeviceMessageAfterEveryFrame) {
    RecordEncoder first;
    Decode(first.Message("fw 1.2 %d"));
    RecordEncoder second;
    Decode(second.ScreenSize(2, 800, 480));
    // The message line follows every later frame's config line, not just the frame that carried
    // it, and "%d" comes out literally. The log holds only the config text, so the frame carrying
    // just the message logs an empty line.
    EXPECT_EQ(output.ConsoleText(),
              "config > \nmessage> fw 1.2 %d\nconfig > [800,480](2);\nmessage> fw 1.2 %d\n");
    EXPECT_EQ(output.LogText(), "\n[800,480](2);\n");
    EXPECT_EQ(Data().deviceMessage, "fw 1.2 %d");
}

TEST_F(FrameDecoderTest, BoundsAMessageWithoutItsZeroByteByTheRecord) {
    RecordEncoder records;
    // The message record holds three bytes and no zero byte, so its length alone ends the text at
    // "abc". The screen size record after it still decodes.
    records.Record(kDeviceMessage, Bytes{'a', 'b', 'c'}).ScreenSize(0, 0, 0);
    Decode(records);
    EXPECT_EQ(Data().deviceMessage, "abc");
    // The big-endian length 0x0010 claims 16 bytes but only two follow, so the text stops at the
    // payload's end.
    Decode(Bytes{kDeviceMessage, 0x00, 0x10, 'x', 'y'});  // length runs past the payload
    EXPECT_EQ(Data().deviceMessage, "xy");
}

TEST_F(FrameDecoderTest, StoresReportsWithPointsAndTheFirstReleaseInTheHistory) {
    // A report with no points is stored only when the report before it had points, so this first
    // one leaves the history empty.
    Report({});  // nothing before it had points: not stored
    EXPECT_EQ(Data().historyCount, 0);
    Report({{5, 6, 0}, {7, 8, 0}, {9, 10, 0}});
    Report({{11, 12, 0}});
    // Stored entries so far: three points, then one point, then this release as entry 2. The
    // second empty report matches the stored release and is dropped, so the count stays 3.
    Report({});  // the release is stored
    Report({});  // a repeated empty report is not
    const AcquisitionData data = Data();
    EXPECT_EQ(data.historyCount, 3);
    EXPECT_EQ(data.historyWriteIndex, 3);
    EXPECT_EQ(data.touchHistory[0].numPoints, 3);
    EXPECT_EQ(data.touchHistory[0].points[2].x, 9);
    EXPECT_EQ(data.touchHistory[1].numPoints, 1);
    // A stored entry marks every slot past its point count with -1, here slots 1 to 9 of the
    // one-point report.
    for (int n = 1; n < kMaxTouchPoints; ++n) EXPECT_EQ(data.touchHistory[1].points[n].y, -1) << n;
    EXPECT_EQ(data.touchHistory[2].numPoints, 0);
    EXPECT_EQ(data.touchHistory[2].points[0].x, -1);
    // The current touch keeps the points the shorter report did not overwrite.
    EXPECT_EQ(data.currentTouch.numPoints, 0);
    // The current touch is only written up to each report's point count. The one-point report
    // overwrote slot 0 with 11 but slot 2 still holds 9 from the three-point report.
    EXPECT_EQ(data.currentTouch.points[0].x, 11);
    EXPECT_EQ(data.currentTouch.points[2].x, 9);
}

// A dropped empty report does not advance the write index, but it still writes into the entry at
// that index.
TEST_F(FrameDecoderTest, AnUnstoredEmptyReportStillWritesCountAndSecondByteIntoTheNextEntry) {
    Report({{1, 1, 0}});
    Report({});
    RecordEncoder records;
    // The third argument sets the report's second byte, which the decoder keeps as auxByte.
    Decode(records.TouchReport(Points{}, false, 0x5A));
    const AcquisitionData data = Data();
    EXPECT_EQ(data.historyWriteIndex, 2);
    // Entry 2 is the next free slot, since the release went into entry 1; it got the aux byte
    // without being counted.
    EXPECT_EQ(data.touchHistory[2].auxByte, 0x5A);
    EXPECT_EQ(data.currentTouch.auxByte, 0x5A);
}

TEST_F(FrameDecoderTest, TheHistoryRingWrapsAfter1200StoredReports) {
    // 1201 reports, each one point with x equal to its index. Each differs from the last, so every
    // one is stored.
    for (int i = 0; i < kTouchHistoryEntries + 1; ++i) Report({{static_cast<std::int16_t>(i), 0, 0}});
    AcquisitionData data = Data();
    EXPECT_EQ(data.historyCount, kTouchHistoryEntries);
    // The count stops at kTouchHistoryEntries while the index wraps. Report 1200 lands in entry 0,
    // leaving the index at 1 and entry 1 still holding report 1.
    EXPECT_EQ(data.historyWriteIndex, 1);
    EXPECT_EQ(data.touchHistory[0].points[0].x, 1200);
    EXPECT_EQ(data.touchHistory[1].points[0].x, 1);
}

TEST_F(FrameDecoderTest, CutsATouchReportToTenPoints) {
    Points twelve;
    for (std::int16_t i = 0; i < 12; ++i) twelve.push_back({i, i, i});
    Report(twelve, true);
    const AcquisitionData data = Data();
    EXPECT_EQ(data.currentTouch.numPoints, 10);
    EXPECT_EQ(data.touchHistory[0].numPoints, 10);
    // Only the first ten points are kept, so point 9 still has z 9 and points 10 and 11 are
    // dropped.
    EXPECT_EQ(data.touchHistory[0].points[9].z, 9);
    EXPECT_EQ(data.historyWriteIndex, 1);
    // A cut report counts both as cut and as an ordinary report.
    EXPECT_EQ(decoder.Counters().touchReportsCut, 1u);
    EXPECT_EQ(decoder.Counters().touchReports, 1u);
}

TEST_F(FrameDecoderTest, GeometryRecordSetsWindowAndOffsetsByItsLength) {
    struct Case {
        Bytes value;
        ArrayGeometry expected;
    };
    const std::vector<Case> cases = {
        {{2, 32, 18}, {2, 32, 18, 0, 0, 32, 18}},
        {{1, 21, 13, 5, 2}, {1, 21, 13, 5, 2, 21, 13}},
        {{1, 21, 13, 5, 2, 4, 3}, {1, 21, 13, 5, 2, 4, 3}},
    };
    for (const Case& c : cases) {
        RecordEncoder records;
        // A prior geometry with non-zero offsets and a 3 × 3 window makes each case show that
        // fields it omits are reset, not left over.
        Decode(records.Geometry(1, 10, 10, 1, 1, 3, 3));  // something to overwrite
        RecordEncoder geometry;
        Decode(geometry.Record(kArrayGeometry, c.value));
        const ArrayGeometry g = Data().geometry;
        const ArrayGeometry& e = c.expected;
        EXPECT_EQ(std::tie(g.arraySampleWidth, g.arrayColumns, g.arrayRows, g.arrayColumnOffset,
                           g.arrayRowOffset, g.arrayWindowColumns, g.arrayWindowRows),
                  std::tie(e.arraySampleWidth, e.arrayColumns, e.arrayRows, e.arrayColumnOffset,
                           e.arrayRowOffset, e.arrayWindowColumns, e.arrayWindowRows))
            << "value length " << c.value.size();
    }
}

TEST_F(FrameDecoderTest, RawBlockFillsOnlyItsWindow) {
    state.Modify([](AcquisitionData& data) { data.rawArray.fill(7); });
    RecordEncoder records;
    const std::vector<std::int32_t> samples = {-1, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 127};
    // Width 1, 21 columns, column offset 5, row offset 2, window 4 × 3. The first cell is 2 × 21 +
    // 5 = 47, and each later window row starts 21 cells on, at 68 and 89.
    Decode(records.Geometry(1, 21, 13, 5, 2, 4, 3).RawArrayBlock(samples, 1));
    const AcquisitionData data = Data();
    std::vector<int> written;
    for (int i = 0; i < kRawArrayCells; ++i)
        if (data.rawArray[i] != 7) written.push_back(i);
    // Every cell outside the window keeps its 7.
    EXPECT_EQ(written, (std::vector<int>{47, 48, 49, 50, 68, 69, 70, 71, 89, 90, 91, 92}));
    EXPECT_EQ(data.rawArray[47], -1);
    EXPECT_EQ(data.rawArray[92], 127);
    EXPECT_EQ(decoder.Counters().blocksStored, 1u);
}

TEST_F(FrameDecoderTest, SamplesAreSignedInBothWidths) {
    RecordEncoder eightBit;
    // One-byte samples are signed: 0xFF reads -1 and 0x80 reads -128.
    Decode(eightBit.Geometry(1, 2, 1).Record(kRawArrayBlock, Bytes{0xFF, 0x80}));
    EXPECT_EQ(Data().rawArray[0], -1);
    EXPECT_EQ(Data().rawArray[1], -128);
    RecordEncoder sixteenBit;
    // Two-byte samples are big-endian and signed: 0xFFFE reads -2 and 0x12 0x34 reads 0x1234.
    Decode(sixteenBit.Geometry(2, 2, 1).Record(kRawArrayBlock, Bytes{0xFF, 0xFE, 0x12, 0x34}));
    EXPECT_EQ(Data().rawArray[0], -2);
    EXPECT_EQ(Data().rawArray[1], 0x1234);
}

TEST_F(FrameDecoderTest, BlocksThatDoNotFitTheArrayOrHaveNoKnownWidthChangeNothing) {
    struct Case {
        const char* name;
        Bytes geometry;
    };
    const std::vector<Case> cases = {
        {"window past the last cell", {1, 255, 255}},
        {"offset past the last cell", {1, 200, 16, 0, 15, 200, 1}},
        {"sample width 3", {3, 2, 2}},
    };
    for (const Case& c : cases) {
        // The array is zeroed before each case, so any cell a case wrote would show as non-zero.
        state.ClearRawArray();
        RecordEncoder records;
        // 2000 bytes of 9 are more than any valid window here needs, so a short block cannot be
        // why nothing is written.
        Decode(records.Record(kArrayGeometry, c.geometry).Record(kRawArrayBlock, Bytes(2000, 9)));
        const AcquisitionData data = Data();
        EXPECT_TRUE(std::all_of(data.rawArray.begin(), data.rawArray.end(), [](int v) { return v == 0; }))
            << c.name;
    }
    // Three cases write nothing, yet the rejection counter is expected to reach only two.
    EXPECT_EQ(decoder.Counters().blocksRejected, 2u);
    EXPECT_EQ(decoder.Counters().blocksStored, 0u) << "a block that stored nothing is not counted as stored";
}

TEST_F(FrameDecoderTest, ABlockAtTheVeryEndOfTheArrayIsAccepted) {
    RecordEncoder records;
    // Row 29 of 100 columns at column 99 is cell 29 × 100 + 99 = 2999, the last one, so the bounds
    // check must include it.
    Decode(records.Geometry(1, 100, 30, 99, 29, 1, 1).Record(kRawArrayBlock, Bytes{5}));
    EXPECT_EQ(Data().rawArray[kRawArrayCells - 1], 5);
}

TEST_F(FrameDecoderTest, BytesPastTheEndOfThePayloadReadAsZero) {
    state.Modify([](AcquisitionData& data) { data.rawArray.fill(7); });
    RecordEncoder geometry;
    Decode(geometry.Geometry(2, 4, 1));
    // The record claims 8 bytes, four 16-bit samples, but only 0x00 0x05 0x00 follow. Sample 0
    // reads 5, sample 1 takes its missing low byte as 0, samples 2 and 3 read 0, and cell 4 lies
    // outside the window.
    Decode(Bytes{kRawArrayBlock, 0x00, 0x08, 0x00, 0x05, 0x00});
    AcquisitionData data = Data();
    EXPECT_EQ((std::vector<int>(data.rawArray.begin(), data.rawArray.begin() + 5)),
              (std::vector<int>{5, 0, 0, 0, 7}));
    output.Clear();
    // The first byte asks for two points and the second is the aux byte. Only 0x00 0x64 follows,
    // so x is 100 and every later missing byte reads 0, giving (100,0),(0,0).
    Decode(Bytes{kTouchReport2D, 0x00, 0x06, 0x02, 0x00, 0x00, 0x64});
    EXPECT_EQ(output.ConsoleText(), "config > (100,0),(0,0),\n");
    // Both short records add to the truncation counter.
    EXPECT_GE(decoder.Counters().recordsTruncated, 2u);
}

TEST_F(FrameDecoderTest, ABlockCutShortAnywhereReadsZeroFromTheCutOn) {
    struct Case {
        const char* name;
        // sample width, columns, rows, column offset, row offset, window columns, window rows
        std::array<std::uint8_t, 7> geometry;
    };
    const std::vector<Case> cases = {
        {"8-bit window", {1, 21, 13, 5, 2, 4, 3}},
        {"16-bit window", {2, 21, 13, 5, 2, 4, 3}},
        {"16-bit rows longer than the array's", {2, 3, 13, 0, 1, 5, 4}},
        {"8-bit whole array", {1, 9, 5, 0, 0, 9, 5}},
        {"16-bit rows of 21 samples", {2, 21, 3, 0, 0, 21, 3}},
    };
    for (const Case& c : cases) {
        const auto [width, columns, rows, columnOffset, rowOffset, windowColumns, windowRows] = c.geometry;
        Bytes samples(static_cast<std::size_t>(width * windowColumns * windowRows));
        // Counting up from 0x71 gives each byte a distinct value and passes 0x80, so misplaced
        // bytes and both signs show up.
        std::iota(samples.begin(), samples.end(), std::uint8_t{0x71});
        // Every cut from no sample bytes to all of them is tried, so a block cut mid-sample and
        // one cut mid-row are both covered.
        for (std::size_t cut = 0; cut <= samples.size(); ++cut) {
            state.Modify([](AcquisitionData& data) { data.rawArray.fill(7); });
            Bytes payload = {kArrayGeometry, 0, 7};
            payload.insert(payload.end(), c.geometry.begin(), c.geometry.end());
            // The block's big-endian length always claims the full sample count, however many
            // bytes the cut leaves.
            payload.insert(payload.end(), {kRawArrayBlock, static_cast<std::uint8_t>(samples.size() >> 8),
                                           static_cast<std::uint8_t>(samples.size())});
            payload.insert(payload.end(), samples.begin(),
                           samples.begin() + static_cast<std::ptrdiff_t>(cut));
            Decode(payload);

            // Models the rule under test: a byte before the cut is its sample byte and any byte
            // from the cut on reads 0.
            const auto byte = [&](std::size_t index) {
                return index < cut ? samples[index] : std::uint8_t{0};
            };
            std::array<std::int32_t, kRawArrayCells> expected;
            expected.fill(7);
            for (int row = 0; row < windowRows; ++row) {
                for (int column = 0; column < windowColumns; ++column) {
                    const std::size_t at = static_cast<std::size_t>((row * windowColumns + column) * width);
                    // Window cell (row, column) goes to array row rowOffset + row and column
                    // columnOffset + column. Its value is one signed byte, or two bytes taken high
                    // first as a signed 16-bit value.
                    expected[static_cast<std::size_t>((rowOffset + row) * columns + columnOffset + column)] =
                        width == 1 ? static_cast<std::int8_t>(byte(at))
                                   : static_cast<std::int16_t>(byte(at) << 8 | byte(at + 1));
                }
            }
            EXPECT_EQ(Data().rawArray, expected) << c.name << ", cut after " << cut << " sample bytes";
        }
    }
}

TEST_F(FrameDecoderTest, DecodeFrameTakesFramesFromTheQueueInOrder) {
    FrameQueue frames;
    RecordEncoder first;
    frames.Push(first.ScreenSize(1, 10, 20).Payload());
    // An empty frame still sits in the queue and is taken in its turn.
    frames.Push(Bytes{});
    RecordEncoder second;
    frames.Push(second.ScreenSize(1, 30, 40).Payload());
    // With a zero timeout each call takes at most one frame. It returns true only when it decoded
    // a non-empty payload, and false for the empty frame and for an empty queue.
    EXPECT_TRUE(decoder.DecodeFrame(frames, std::chrono::milliseconds(0)));
    EXPECT_FALSE(decoder.DecodeFrame(frames, std::chrono::milliseconds(0)))
        << "an empty frame counts as none";
    EXPECT_TRUE(decoder.DecodeFrame(frames, std::chrono::milliseconds(0)));
    EXPECT_FALSE(decoder.DecodeFrame(frames, std::chrono::milliseconds(0)));
    EXPECT_EQ(output.ConsoleText(), "config > [10,20](1);\nconfig > [30,40](1);\n");
}

TEST_F(FrameDecoderTest, ClearTouchHistoryEmptiesEveryEntryButKeepsTheCounts) {
    Report({{1, 2, 0}});
    // Clearing the history resets each entry's contents but keeps the count, the write index and
    // the current touch.
    state.ClearTouchHistory();
    const AcquisitionData data = Data();
    EXPECT_EQ(data.historyCount, 1);
    EXPECT_EQ(data.historyWriteIndex, 1);
    EXPECT_EQ(data.currentTouch.points[0].x, 1);
    for (const TouchReport& entry : data.touchHistory) {
        ASSERT_EQ(entry.numPoints, 0);
        ASSERT_EQ(entry.points[0].x, -1);
        ASSERT_EQ(entry.points[9].z, -1);
    }
}

TEST_F(FrameDecoderTest, ReadersNeverSeeHalfAFrame) {
    RecordEncoder geometry;
    // 2 × 50 × 20 gives 1000 16-bit cells, exactly what each block below fills. The geometry is
    // decoded before the writer starts, so only blocks race with the reader.
    Decode(geometry.Geometry(2, 50, 20));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (std::int32_t frame = 0; frame < 300; ++frame) {
            RecordEncoder records;
            // Every block fills all 1000 cells with its frame number, so a consistent snapshot has
            // equal cells.
            Decode(records.RawArrayBlock(std::vector<std::int32_t>(1000, frame), 2));
        }
        done = true;
    });
    int torn = 0;
    while (!done) {
        const AcquisitionData data = Data();
        // A snapshot mixing two blocks would show unequal cells and count as torn.
        if (!std::all_of(data.rawArray.begin(), data.rawArray.begin() + 1000,
                         [&](int v) { return v == data.rawArray[0]; }))
            ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
}

TEST_F(FrameDecoderTest, TheStateKeepsWhenItsNewestFrameArrived) {
    const InputClock::time_point firstArrival = InputClock::time_point(std::chrono::milliseconds(1000));
    RecordEncoder records;
    // An explicit arrival time is stored as newestInput unchanged.
    decoder.DecodePayload(records.ScreenSize(1, 10, 20).Payload(), firstArrival);
    EXPECT_EQ(Data().newestInput, firstArrival);

    FrameQueue frames;
    const InputClock::time_point beforePush = InputClock::now();
    frames.Push(records.Payload());
    // DecodeFrame takes the arrival time from the queue entry, so newestInput falls between the
    // push and now.
    ASSERT_TRUE(decoder.DecodeFrame(frames, std::chrono::milliseconds(0)));
    EXPECT_GE(Data().newestInput, beforePush) << "a queued frame keeps the time it was pushed, not epoch";
    EXPECT_LE(Data().newestInput, InputClock::now());
}

TEST_F(FrameDecoderTest, AWaitingReaderWakesOnTheNextFrame) {
    const std::uint64_t seen = state.Version();
    // Passing a version older than the current one must return the current version without
    // waiting.
    EXPECT_EQ(state.WaitForChange(seen - 1, std::chrono::hours(1)), seen)
        << "an unseen change returns at once";
    std::uint64_t woken = seen;
    // If the report lands before this call starts, the version is already past seen and the call
    // returns at once. The hour-long timeout means the test depends on the wake, not on the
    // timeout.
    std::thread reader([&] { woken = state.WaitForChange(seen, std::chrono::hours(1)); });
    Report(Points{{1, 2, 0}});
    reader.join();
    EXPECT_GT(woken, seen);
}

}  // namespace
}  // namespace nimbra
