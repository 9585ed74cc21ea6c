// The frame assembler against a plain byte-at-a-time model of its rules, on seeded random and hostile
// byte streams handed over in every way the assembler takes bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "link/byte_queue.h"
#include "link/frame_assembler.h"
#include "link/frame_format.h"
#include "link/frame_recorder.h"
#include "tests/link/recording_output.h"
#include "tests/support/bytes.h"
#include "tests/support/temp_folder.h"

namespace nimbra {
namespace {

using testing::Bytes;

// The assembler's rules, one byte at a time and written for clarity rather than speed.
class ReferenceAssembler {
  public:
    // frameLimit plays the part of StopAfterFrames: once that many frames verify, later complete
    // frames are ignored.
    explicit ReferenceAssembler(std::uint64_t frameLimit) : frameLimit_(frameLimit) {}

    // Returns false only for a byte skipped while hunting for a start byte. Every byte inside a
    // frame returns true, including one that ends or abandons it, and the byte-by-byte handover
    // compares these results with FeedFrameByte.
    bool Feed(std::uint8_t byte) {
        if (!collecting_) {
            if (byte != kFrameStartByte) return false;
            collecting_ = true;
            // A start byte opens a frame and resets the published length to 0 until the new header
            // checks out.
            frame_.assign(1, byte);
            length_ = 0;
            declaredLength = 0;
            return true;
        }
        frame_.push_back(byte);
        const std::size_t position = frame_.size() - 1;
        // At the fifth byte the two length bytes must equal the complements of the next two, or
        // the frame is abandoned and hunting resumes with the following byte.
        if (position == 4) {
            if (frame_[1] == static_cast<std::uint8_t>(~frame_[3]) &&
                frame_[2] == static_cast<std::uint8_t>(~frame_[4])) {
                // Big-endian: length bytes 0x00 0x03 give 3.
                length_ = frame_[1] * 256 + frame_[2];
                declaredLength = length_;
            } else {
                ++badLengthComplement;
                collecting_ = false;
            }
        } else if (position >= 5 && position == static_cast<std::size_t>(length_) + 7) {
            Complete();
            collecting_ = false;
        }
        // Completion is tested first, so a frame whose last byte fills kMaxFrameBytes completes
        // rather than overflowing; only a frame still open at that size is dropped.
        if (collecting_ && frame_.size() == kMaxFrameBytes) {
            ++overflows;
            collecting_ = false;
        }
        return true;
    }

    std::vector<Bytes> payloads;
    Bytes recorded;
    std::int32_t declaredLength = 0;
    std::uint64_t framesVerified = 0;
    std::uint64_t badChecksum = 0;
    std::uint64_t missingEndByte = 0;
    std::uint64_t badLengthComplement = 0;
    std::uint64_t overflows = 0;

  private:
    void Complete() {
        // Past the limit a complete frame is neither counted, delivered nor recorded.
        if (framesVerified >= frameLimit_) return;
        // The end byte is checked before the checksum, so a frame wrong in both counts only as
        // missing its end byte, and it is not recorded.
        if (frame_.back() != kFrameEndByte) {
            ++missingEndByte;
            return;
        }
        // Sums every byte after the start byte up to the checksum, the header included: 00 03 FF
        // FC 41 42 43 add to 708, which is 0x02C4 and matches checksum bytes 02 C4.
        const unsigned sum = std::accumulate(frame_.begin() + 1, frame_.end() - 3, 0u);
        const unsigned expected = frame_[frame_.size() - 3] * 256u + frame_[frame_.size() - 2];
        if ((sum & 0xFFFF) == expected) {
            ++framesVerified;
            payloads.emplace_back(frame_.begin() + 5, frame_.end() - 3);
        } else {
            ++badChecksum;
        }
        // Verified frames and checksum failures are both recorded whole, start and end bytes
        // included.
        recorded.insert(recorded.end(), frame_.begin(), frame_.end());
    }

    std::uint64_t frameLimit_;
    bool collecting_ = false;
    Bytes frame_;
    int length_ = 0;
};

Bytes RandomBytes(std::mt19937& random, std::size_t count) {
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes bytes(count);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(byte(random));
    return bytes;
}

// Inclusive at both ends.
std::size_t Between(std::mt19937& random, std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
}

Bytes PayloadFor(std::mt19937& random) {
    switch (Between(random, 0, 4)) {
        case 0:
            return RandomBytes(random, Between(random, 0, 12));
        case 1:
            return RandomBytes(random, Between(random, 0, kMaxPayloadBytes));
        case 2:
            return RandomBytes(random, kMaxPayloadBytes);
        case 3:  // start and end bytes where the assembler must not take them as such
            return Bytes(Between(random, 1, 40), Between(random, 0, 1) ? kFrameStartByte : kFrameEndByte);
        default:  // a large sum, to carry through every bit of the checksum
            return Bytes(Between(random, 256, kMaxPayloadBytes), 0xFF);
    }
}

// One piece of a stream: a frame, right or spoiled in one of the ways the line spoils it, or noise.
Bytes Piece(std::mt19937& random) {
    Bytes frame = EncodeFrame(PayloadFor(random));
    // Cases 7 to 11 fall to the default, so five draws in twelve give an intact frame.
    switch (Between(random, 0, 11)) {
        case 0:  // wrong checksum
            // The XOR value is never 0, so one of the two checksum bytes always changes.
            frame[frame.size() - 2 - Between(random, 0, 1)] ^=
                static_cast<std::uint8_t>(Between(random, 1, 255));
            return frame;
        case 1:  // wrong length complement
            // Indices 3 and 4 hold the complements of the two length bytes.
            frame[3 + Between(random, 0, 1)] ^= static_cast<std::uint8_t>(Between(random, 1, 255));
            return frame;
        case 2:  // missing end byte
            frame.back() = static_cast<std::uint8_t>(Between(random, 5, 255));
            return frame;
        case 3:  // cut short
            // Keeps at least the start byte and always loses at least the end byte.
            frame.resize(Between(random, 1, frame.size() - 1));
            return frame;
        case 4: {  // a length past the largest frame, followed by more or fewer bytes than fit
            // The header's complements are right, so only the size limit can stop it; the body may
            // end before or run past the point where the buffer fills.
            const std::size_t length = Between(random, kMaxPayloadBytes + 1, 0xFFFF);
            Bytes header = {kFrameStartByte, static_cast<std::uint8_t>(length >> 8),
                            static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(~(length >> 8)),
                            static_cast<std::uint8_t>(~length)};
            const Bytes body = RandomBytes(random, Between(random, 0, kMaxFrameBytes + 10));
            header.insert(header.end(), body.begin(), body.end());
            return header;
        }
        case 5:
            return RandomBytes(random, Between(random, 1, 300));
        case 6:
            return Bytes(Between(random, 1, 20), kFrameStartByte);
        default:
            return frame;
    }
}

// The stream depends only on the seed, so a failure names a seed that reproduces it.
Bytes RandomStream(unsigned seed) {
    std::mt19937 random(seed);
    Bytes stream;
    const std::size_t pieces = Between(random, 1, 30);
    for (std::size_t i = 0; i < pieces; ++i) {
        const Bytes piece = Piece(random);
        stream.insert(stream.end(), piece.begin(), piece.end());
    }
    return stream;
}

enum class Handover { Whole, RandomReads, ByteByByte, Pumped };

const char* NameOf(Handover handover) {
    switch (handover) {
        case Handover::Whole:
            return "whole";
        case Handover::RandomReads:
            return "random reads";
        case Handover::ByteByByte:
            return "byte by byte";
        case Handover::Pumped:
            return "pumped";
    }
    return "";
}

// Runs the stream through the assembler and the model and compares everything either can tell.
void ExpectSameAsReference(const Bytes& stream, Handover handover, unsigned seed, std::uint64_t frameLimit,
                           const std::string& name) {
    SCOPED_TRACE(name + ", " + NameOf(handover));
    ReferenceAssembler reference(frameLimit);
    std::vector<bool> expectedAccepted;
    for (std::uint8_t byte : stream) expectedAccepted.push_back(reference.Feed(byte));

    testing::TempFolder folder;
    testing::RecordingOutput log;
    FrameRecorder recorder(log);
    recorder.Start(folder / "run.dat");
    FrameQueue frames(64);
    FrameAssembler assembler(frames, &recorder);
    assembler.StopAfterFrames(frameLimit);
    std::vector<Bytes> payloads;
    // Drained after every handover, so the 64-slot queue holds at most the frames of one handover.
    const auto takeFrames = [&] {
        Bytes destination(kMaxPayloadBytes);
        while (auto length = frames.TryPop(destination))
            payloads.emplace_back(destination.begin(),
                                  destination.begin() + static_cast<std::ptrdiff_t>(*length));
    };

    std::mt19937 random(seed);
    std::vector<bool> accepted;
    ByteQueue queue;
    for (std::size_t offset = 0; offset < stream.size();) {
        std::size_t count = 1;
        if (handover == Handover::Whole) count = stream.size();
        if (handover == Handover::RandomReads || handover == Handover::Pumped)
            count = Between(random, 1, Between(random, 0, 1) ? 16 : 5000);
        count = std::min(count, stream.size() - offset);
        const std::span<const std::uint8_t> read = std::span(stream).subspan(offset, count);
        if (handover == Handover::ByteByByte) {
            accepted.push_back(assembler.FeedFrameByte(read[0]));
        } else if (handover == Handover::Pumped) {
            // Each PumpFrameBytes call empties the queue, so every PushAll starts from an empty
            // queue.
            ASSERT_TRUE(queue.PushAll(read));
            assembler.PumpFrameBytes(queue);
        } else {
            assembler.Feed(read);
        }
        offset += count;
        takeFrames();
    }

    EXPECT_EQ(payloads, reference.payloads);
    const FramingCounters& counters = assembler.Counters();
    EXPECT_EQ(counters.framesVerified, reference.framesVerified);
    EXPECT_EQ(counters.badChecksum, reference.badChecksum);
    EXPECT_EQ(counters.missingEndByte, reference.missingEndByte);
    EXPECT_EQ(counters.badLengthComplement, reference.badLengthComplement);
    EXPECT_EQ(counters.overflows, reference.overflows);
    // Only Feed and PumpFrameBytes add to bytesFed; bytes given one at a time through
    // FeedFrameByte are not counted.
    EXPECT_EQ(counters.bytesFed, handover == Handover::ByteByByte ? 0u : stream.size());
    // Both report the length of the last header that checked out, or 0 when a start byte has come
    // after it.
    EXPECT_EQ(assembler.DeclaredLength(), reference.declaredLength);
    // The recorder file must hold exactly the frames the model recorded, bad checksums included.
    EXPECT_EQ(testing::ReadBytes(folder / "run.dat"), reference.recorded);
    if (handover == Handover::ByteByByte) {
        EXPECT_EQ(accepted, expectedAccepted);
    }
}

constexpr Handover kHandovers[] = {Handover::Whole, Handover::RandomReads, Handover::ByteByByte,
                                   Handover::Pumped};

TEST(FrameAssemblerReference, RandomStreamsComeOutAsTheByteByByteRulesSay) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const Bytes stream = RandomStream(seed);
        // Every fifth seed stops early: seed 5 after 5 frames, seed 10 after 3, seed 35 after
        // none.
        const std::uint64_t frameLimit = seed % 5 == 0 ? seed % 7 : UINT64_MAX;
        for (Handover handover : kHandovers)
            ExpectSameAsReference(stream, handover, seed, frameLimit, "seed " + std::to_string(seed));
    }
}

TEST(FrameAssemblerReference, HostileStreamsComeOutAsTheByteByByteRulesSay) {
    std::mt19937 random(99);
    const Bytes valid = EncodeFrame(Bytes{0x41, 0x42, 0x43});
    // A header declaring the largest frame, then 2043 bytes that fill it to its last byte but one.
    Bytes largestShortByOne = {0x01, 0x07, 0xF8, 0xF8, 0x07};
    largestShortByOne.resize(kMaxFrameBytes - 1, 0x04);
    struct Case {
        const char* name;
        Bytes stream;
    };
    const std::vector<Case> cases = {
        {"only start bytes", Bytes(5000, kFrameStartByte)},
        {"only end bytes", Bytes(5000, kFrameEndByte)},
        {"only 0xFF", Bytes(5000, 0xFF)},
        {"only zeros", Bytes(5000, 0x00)},
        {"pure noise", RandomBytes(random, 20000)},
        {"headers of the longest declared length",
         testing::Concat({{0x01, 0xFF, 0xFF, 0x00, 0x00}, Bytes(3000, 0x01), valid})},
        {"a frame that fills the buffer but for its end byte", testing::Concat({largestShortByOne, valid})},
        {"start bytes between frames", testing::Concat({valid, {0x01}, valid, {0x01, 0x01}, valid})},
        {"a start byte where the length belongs", testing::Concat({{0x01, 0x01, 0x00, 0xFE, 0xFF}, valid})},
    };
    for (const Case& c : cases) {
        for (Handover handover : kHandovers) ExpectSameAsReference(c.stream, handover, 7, UINT64_MAX, c.name);
    }
}

// Offsets 0 to 8 and lengths on and beside multiples of 8 and 1024 vary alignment, and all-0xFF
// input gives the largest sums, up to 8191 × 255 = 2088705.
TEST(SumOfBytes, AddsEveryByteWhateverTheLengthAndAlignment) {
    std::mt19937 random(5);
    const Bytes noise = RandomBytes(random, 9000);
    const Bytes ones(9000, 0xFF);
    for (const Bytes* bytes : {&noise, &ones}) {
        for (std::size_t start = 0; start < 9; ++start) {
            for (std::size_t length : {0, 1, 7, 8, 9, 1023, 1024, 1025, 1031, 2040, 2048, 8191}) {
                const std::span<const std::uint8_t> part = std::span(*bytes).subspan(start, length);
                EXPECT_EQ(SumOfBytes(part), std::accumulate(part.begin(), part.end(), 0u))
                    << "start " << start << ", length " << length;
            }
        }
    }
}

}  // namespace
}  // namespace nimbra
