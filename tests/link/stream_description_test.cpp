/*
 * Checks StreamDescription, which takes encoded frames through Note and offers one frame through
 * Frame that holds the latest geometry record and the latest screen-size record seen. Each case
 * decodes the original payloads and the condensed payload with FrameDecoder and requires the same
 * geometry and screen size from both, so replaying the description restores what the live stream
 * left. Frames that fail the envelope check, or carry neither record, leave Frame empty.
 */
#include "link/stream_description.h"

#include <gtest/gtest.h>

#include "link/frame_decoder.h"
#include "link/frame_format.h"
#include "tests/link/recording_output.h"

namespace nimbra {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds the payloads in order to a decoder working on state set to its initial values, then
// returns a snapshot of that state.
AcquisitionData Decoded(const std::vector<Bytes>& payloads) {
    AcquisitionState state;
    state.SetInitialValues();
    testing::RecordingOutput output;
    FrameDecoder decoder(state, output);
    for (const Bytes& payload : payloads) decoder.DecodePayload(payload);
    return state.Snapshot();
}

// The opening frame's payload; fails the test when the frame is not one the assembler would pass on.
Bytes PayloadOf(const Bytes& frame) {
    EXPECT_GE(frame.size(), kFrameOverheadBytes);
    // Returning empty after a failed size check keeps the slice below from running past the frame.
    if (frame.size() < kFrameOverheadBytes) return {};
    // The payload lies between the header and the 3 trailing bytes; re-encoding it must give back
    // the same frame byte for byte.
    const Bytes payload(frame.begin() + kFrameHeaderBytes, frame.end() - 3);
    EXPECT_EQ(EncodeFrame(payload), frame);
    return payload;
}

TEST(StreamDescriptionTest, ItsFrameDecodesToTheGeometryAndPanelSizeTheStreamLeft) {
    struct Case {
        const char* name;
        std::vector<Bytes> payloads;
        Bytes expectedPayload;
    };
    // Records are a type byte, a 16-bit length high byte first, then the body; type 80 is geometry
    // and 81 is screen size. The expected payload holds the body as the decoder reads it rather
    // than as declared. For example, a screen-size record declaring length 2 still takes 5 body
    // bytes (2, 0x01, 99, 0, 0) from the bytes after it. A geometry record declaring 7 bytes with
    // only 2 present is padded to 2, 8, 0, 0, 0, 0, 0.
    const std::vector<Case> cases = {
        {"full geometry and screen size",
         {{80, 0, 7, 2, 16, 10, 1, 2, 8, 4}, {81, 0, 5, 2, 0x03, 0x20, 0x01, 0xE0}},
         {80, 0, 7, 2, 16, 10, 1, 2, 8, 4, 81, 0, 5, 2, 0x03, 0x20, 0x01, 0xE0}},
        {"the latest of each wins",
         {{81, 0, 5, 1, 0, 1, 0, 2, 80, 0, 3, 1, 21, 13}, {80, 0, 5, 2, 8, 8, 1, 1, 81, 0, 5, 3, 0, 9, 0, 7}},
         {80, 0, 5, 2, 8, 8, 1, 1, 81, 0, 5, 3, 0, 9, 0, 7}},
        {"geometry only", {{64, 0, 3, 'h', 'i', 0, 80, 0, 3, 1, 30, 20}}, {80, 0, 3, 1, 30, 20}},
        {"screen size only",
         {{1, 0, 2, 0, 0, 81, 0, 5, 2, 0x01, 0x00, 0x02, 0x00}},
         {81, 0, 5, 2, 0x01, 0x00, 0x02, 0x00}},
        {"geometry of 6 bytes reads as 5", {{80, 0, 6, 2, 8, 8, 1, 1, 9}}, {80, 0, 5, 2, 8, 8, 1, 1}},
        {"short screen size reads into the next record",
         {{81, 0, 2, 2, 0x01, 99, 0, 0}},
         {81, 0, 5, 2, 0x01, 99, 0, 0}},
        {"geometry cut off by the payload's end reads zeros",
         {{80, 0, 7, 2, 8}},
         {80, 0, 7, 2, 8, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        StreamDescription description;
        for (const Bytes& payload : c.payloads) description.Note(EncodeFrame(payload));
        const Bytes payload = PayloadOf(description.Frame());
        EXPECT_EQ(payload, c.expectedPayload) << c.name;
        // Only geometry and screen size are compared, since the description carries no other
        // records.
        const AcquisitionData live = Decoded(c.payloads);
        const AcquisitionData replayed = Decoded({payload});
        const ArrayGeometry& a = live.geometry;
        const ArrayGeometry& b = replayed.geometry;
        EXPECT_EQ(std::tuple(a.arraySampleWidth, a.arrayColumns, a.arrayRows, a.arrayColumnOffset,
                             a.arrayRowOffset, a.arrayWindowColumns, a.arrayWindowRows),
                  std::tuple(b.arraySampleWidth, b.arrayColumns, b.arrayRows, b.arrayColumnOffset,
                             b.arrayRowOffset, b.arrayWindowColumns, b.arrayWindowRows))
            << c.name;
        EXPECT_EQ(std::tuple(live.screenSizeCode, live.screenSizeX, live.screenSizeY),
                  std::tuple(replayed.screenSizeCode, replayed.screenSizeX, replayed.screenSizeY))
            << c.name;
    }
}

TEST(StreamDescriptionTest, FramesThatNeverReachTheDecoderDescribeNothing) {
    Bytes wrongChecksum = EncodeFrame(Bytes{80, 0, 3, 2, 4, 3});
    // Flips one of the two bytes before the frame's end byte, so the frame no longer passes its
    // check.
    wrongChecksum[wrongChecksum.size() - 2] ^= 0x01;
    StreamDescription description;
    description.Note(wrongChecksum);
    description.Note(EncodeFrame(Bytes{}));
    // A frame with an empty payload and one holding only a type-1 record are both valid but
    // describe nothing.
    description.Note(EncodeFrame(Bytes{1, 0, 2, 0, 0}));
    EXPECT_TRUE(description.Frame().empty());
}

}  // namespace
}  // namespace nimbra
