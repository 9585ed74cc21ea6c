// The wire format written out byte by byte from the record layouts, so that the decoder and the encoder
// are each checked against the layout rather than against each other.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "link/frame_assembler.h"
#include "link/frame_decoder.h"
#include "link/frame_format.h"
#include "link/record_encoder.h"
#include "tests/link/recording_output.h"

namespace nimbra {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Points = std::vector<TouchPoint>;

// One table row per record type: the hand-written payload is checked against the decoder in one
// test and against the encoder call in another, so neither side is checked only against the other.
struct RecordCase {
    const char* name;
    Bytes payload;                       // written by hand from the layout
    std::function<Bytes()> encode;       // the same records through RecordEncoder
    std::optional<ArrayGeometry> given;  // the geometry a raw-array block is read with
    std::string configText;              // what the decoder echoes for the payload
    std::function<void(const AcquisitionData&)> expectDecoded;
};

// Arguments are in the member order of ArrayGeometry, which the braced return fills in order.
ArrayGeometry Geometry(int width, int columns, int rows, int columnOffset, int rowOffset, int windowColumns,
                       int windowRows) {
    return {width, columns, rows, columnOffset, rowOffset, windowColumns, windowRows};
}

void ExpectGeometry(const ArrayGeometry& g, const ArrayGeometry& expected) {
    EXPECT_EQ(std::tuple(g.arraySampleWidth, g.arrayColumns, g.arrayRows, g.arrayColumnOffset,
                         g.arrayRowOffset, g.arrayWindowColumns, g.arrayWindowRows),
              std::tuple(expected.arraySampleWidth, expected.arrayColumns, expected.arrayRows,
                         expected.arrayColumnOffset, expected.arrayRowOffset, expected.arrayWindowColumns,
                         expected.arrayWindowRows));
}

// Compares only the first points.size() entries; any further points in the report are left
// unchecked.
void ExpectTouch(const TouchReport& touch, int count, int aux, const Points& points) {
    EXPECT_EQ(touch.numPoints, count);
    EXPECT_EQ(touch.auxByte, aux);
    for (std::size_t n = 0; n < points.size(); ++n) {
        EXPECT_EQ(touch.points[n].x, points[n].x) << "point " << n;
        EXPECT_EQ(touch.points[n].y, points[n].y) << "point " << n;
        EXPECT_EQ(touch.points[n].z, points[n].z) << "point " << n;
    }
}

// Reads rawArray at flat indices, where a cell's index is row × columns + column.
std::vector<std::int32_t> Cells(const AcquisitionData& data, std::initializer_list<int> indices) {
    std::vector<std::int32_t> cells;
    for (int index : indices) cells.push_back(data.rawArray[static_cast<std::size_t>(index)]);
    return cells;
}

const std::vector<RecordCase>& RecordCases() {
    // Built once as a function-local static and shared by the decoder and encoder tests.
    static const std::vector<RecordCase> cases = {
        {"2-D touch report: x before y, high byte first",
         {0x01, 0x00, 0x0A, 0x02, 0x5A, 0x00, 0x64, 0x00, 0xC8, 0x01, 0x2C, 0x01, 0x90},
         [] {
             // Length 0x0A = 10: count 2, aux 0x5A, then x and y of two points, 2 bytes each:
             // 0x0064 = 100, 0x00C8 = 200, 0x012C = 300, 0x0190 = 400.
             return RecordEncoder().TouchReport(Points{{100, 200, 0}, {300, 400, 0}}, false, 0x5A).Take();
         },
         std::nullopt,
         "(100,200),(300,400),",
         [](const AcquisitionData& data) {
             ExpectTouch(data.currentTouch, 2, 0x5A, {{100, 200, 0}, {300, 400, 0}});
         }},
        {"3-D touch report: x, y, z; coordinates above 32767 shown unsigned",
         {0x10, 0x00, 0x0E, 0x02, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFF, 0xFF, 0x00, 0x01, 0x80,
          0x00},
         [] {
             // Length 14 = count 2, aux 0, and 6 coordinates of 2 bytes; -1 is written 0xFFFF and
             // -32768 is written 0x8000, which the echo prints as 65535 and 32768 while the
             // decoded points keep their signs.
             return RecordEncoder().TouchReport(Points{{258, 772, 1286}, {-1, 1, -32768}}, true).Take();
         },
         std::nullopt,
         "(258,772,1286),(65535,1,32768),",
         [](const AcquisitionData& data) {
             ExpectTouch(data.currentTouch, 2, 0, {{258, 772, 1286}, {-1, 1, -32768}});
         }},
        {"raw array block of signed 1-byte samples, row by row into the window",
         {0x04, 0x00, 0x06, 0x01, 0x7F, 0x80, 0xFF, 0x00, 0x05},
         [] {
             // With width 1, 21 columns and the window offset by column 1 and row 1, the first
             // window row fills cells 22 to 24 (1 × 21 + 1 = 22) and the second fills 43 to 45;
             // 0x80 reads as -128 and 0xFF as -1.
             return RecordEncoder()
                 .RawArrayBlock(std::vector<std::int32_t>{1, 127, -128, -1, 0, 5}, 1)
                 .Take();
         },
         Geometry(1, 21, 13, 1, 1, 3, 2),
         "",
         [](const AcquisitionData& data) {
             EXPECT_EQ(Cells(data, {22, 23, 24, 43, 44, 45}),
                       (std::vector<std::int32_t>{1, 127, -128, -1, 0, 5}));
             // Cells just left and right of both window rows stay 0, so nothing is written outside
             // the window.
             EXPECT_EQ(Cells(data, {21, 25, 42, 46}), (std::vector<std::int32_t>{0, 0, 0, 0}));
         }},
        {"raw array block of signed 2-byte samples, high byte first",
         {0x04, 0x00, 0x10, 0x00, 0x01, 0x01, 0x00, 0x7F, 0xFF, 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0xFE, 0x12,
          0x34, 0x00, 0x00},
         [] {
             // 16 body bytes at 2 bytes per sample give the 8 samples of a 4 × 2 window that
             // covers the whole array.
             return RecordEncoder()
                 .RawArrayBlock(std::vector<std::int32_t>{1, 256, 32767, -32768, -1, -2, 0x1234, 0}, 2)
                 .Take();
         },
         Geometry(2, 4, 2, 0, 0, 4, 2),
         "",
         [](const AcquisitionData& data) {
             EXPECT_EQ(Cells(data, {0, 1, 2, 3, 4, 5, 6, 7}),
                       (std::vector<std::int32_t>{1, 256, 32767, -32768, -1, -2, 0x1234, 0}));
         }},
        {"message: text and its zero byte",
         {0x40, 0x00, 0x04, 'f', 'w', '1', 0x00},
         [] { return RecordEncoder().Message("fw1").Take(); },
         std::nullopt,
         "",
         [](const AcquisitionData& data) { EXPECT_EQ(data.deviceMessage, "fw1"); }},
        {"geometry, short form: the window is the whole array",
         {0x50, 0x00, 0x03, 0x02, 0x10, 0x0A},
         [] { return RecordEncoder().Geometry(2, 16, 10).Take(); },
         std::nullopt,
         "",
         [](const AcquisitionData& data) {
             ExpectGeometry(data.geometry, Geometry(2, 16, 10, 0, 0, 16, 10));
         }},
        {"geometry, long form: columns before rows, offsets, then the window",
         {0x50, 0x00, 0x07, 0x01, 0x15, 0x0D, 0x03, 0x02, 0x08, 0x04},
         [] { return RecordEncoder().Geometry(1, 21, 13, 3, 2, 8, 4).Take(); },
         std::nullopt,
         "",
         [](const AcquisitionData& data) { ExpectGeometry(data.geometry, Geometry(1, 21, 13, 3, 2, 8, 4)); }},
        {"screen size: code, then x, then y",
         {0x51, 0x00, 0x05, 0x02, 0x03, 0x20, 0x01, 0xE0},
         [] { return RecordEncoder().ScreenSize(2, 800, 480).Take(); },
         std::nullopt,
         "[800,480](2);",
         [](const AcquisitionData& data) {
             EXPECT_EQ(std::tuple(data.screenSizeCode, data.screenSizeX, data.screenSizeY),
                       std::tuple(2, 800, 480));
         }},
        {"a record of another type is skipped by its length",
         {0x99, 0x00, 0x02, 0x51, 0x00, 0x51, 0x00, 0x05, 0x01, 0x00, 0x0A, 0x00, 0x14},
         [] {
             // The skipped record's body 0x51, 0x00 looks like the start of a screen-size record
             // but must not be read as one.
             return RecordEncoder().Record(0x99, Bytes{0x51, 0x00}).ScreenSize(1, 10, 20).Take();
         },
         std::nullopt,
         "[10,20](1);",
         [](const AcquisitionData& data) {
             EXPECT_EQ(std::tuple(data.screenSizeCode, data.screenSizeX, data.screenSizeY),
                       std::tuple(1, 10, 20));
         }},
    };
    return cases;
}

TEST(WireFormatTest, TheDecoderReadsEveryRecordTypeAsLaidOut) {
    for (const RecordCase& c : RecordCases()) {
        SCOPED_TRACE(c.name);
        AcquisitionState state;
        state.SetInitialValues();
        if (c.given) state.Modify([&](AcquisitionData& data) { data.geometry = *c.given; });
        testing::RecordingOutput output;
        FrameDecoder decoder(state, output);
        decoder.DecodePayload(c.payload);
        // The decoder ends each payload's echo with a newline, even when it prints nothing else
        // for it.
        EXPECT_EQ(output.LogText(), c.configText + "\n");
        // No truncation confirms that each hand-written length covers exactly the bytes that
        // follow.
        EXPECT_EQ(decoder.Counters().recordsTruncated, 0u);
        c.expectDecoded(state.Snapshot());
    }
}

TEST(WireFormatTest, TheEncoderWritesEveryRecordTypeAsLaidOut) {
    for (const RecordCase& c : RecordCases()) EXPECT_EQ(c.encode(), c.payload) << c.name;
}

struct FrameCase {
    const char* name;
    Bytes frame;  // written by hand from the layout
    Bytes payload;
};

Bytes LongMessagePayload() {
    // Length 0x0101 = 257 covers 256 letters plus the zero byte, so the payload is 3 + 257 = 260
    // bytes.
    Bytes payload = {0x40, 0x01, 0x01};
    payload.insert(payload.end(), 256, 'a');
    payload.push_back(0x00);
    return payload;
}

std::vector<FrameCase> FrameCases() {
    // Start byte 0x01, length 0x0104 = 260 high byte first, then the bitwise complement of both
    // length bytes (0xFE, 0xFB); the 3 bytes appended after the payload end in 0x04.
    Bytes longFrame = {0x01, 0x01, 0x04, 0xFE, 0xFB};
    const Bytes longPayload = LongMessagePayload();
    longFrame.insert(longFrame.end(), longPayload.begin(), longPayload.end());
    longFrame.insert(longFrame.end(), {0x63, 0x40, 0x04});
    return {
        {"three payload bytes",
         {0x01, 0x00, 0x03, 0xFF, 0xFC, 0x41, 0x42, 0x43, 0x02, 0xC4, 0x04},
         {0x41, 0x42, 0x43}},
        {"a screen-size record",
         {0x01, 0x00, 0x08, 0xFF, 0xF7, 0x51, 0x00, 0x05, 0x02, 0x03, 0x20, 0x01, 0xE0, 0x03, 0x5A, 0x04},
         {0x51, 0x00, 0x05, 0x02, 0x03, 0x20, 0x01, 0xE0}},
        {"no payload", {0x01, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0xFE, 0x04}, {}},
        {"260 payload bytes: length high byte first", longFrame, longPayload},
    };
}

TEST(WireFormatTest, TheAssemblerTakesTheFramesPayloadAsLaidOut) {
    for (const FrameCase& c : FrameCases()) {
        SCOPED_TRACE(c.name);
        FrameQueue frames;
        FrameAssembler assembler(frames);
        assembler.Feed(c.frame);
        EXPECT_EQ(assembler.Counters().framesVerified, 1u);
        // The buffer is sized for the largest payload, and WaitPop's returned length trims it to
        // the frame's actual payload.
        Bytes payload(kMaxPayloadBytes);
        // A zero wait requires Feed to have queued the frame before returning.
        const auto length = frames.WaitPop(payload, std::chrono::milliseconds(0));
        ASSERT_TRUE(length.has_value());
        payload.resize(*length);
        EXPECT_EQ(payload, c.payload);
    }
}

TEST(WireFormatTest, EncodeFrameWritesTheEnvelopeAsLaidOut) {
    for (const FrameCase& c : FrameCases()) EXPECT_EQ(EncodeFrame(c.payload), c.frame) << c.name;
}

}  // namespace
}  // namespace nimbra
