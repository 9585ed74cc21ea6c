#include "link/rewind_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "link/frame_decoder.h"
#include "link/frame_format.h"
#include "link/record_encoder.h"
#include "tests/link/recording_output.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;
using Clock = RewindBuffer::Clock;
using Bytes = std::vector<std::uint8_t>;

Clock::time_point At(Clock::duration since) {
    return Clock::time_point{} + since;
}

// A payload that tells its frame's number in its first four bytes.
Bytes NumberedPayload(std::uint32_t number, std::size_t length) {
    Bytes payload(length);
    for (std::size_t i = 0; i < length; ++i)
        payload[i] = static_cast<std::uint8_t>(i < 4 ? number >> (8 * (3 - i)) : number + i);
    return payload;
}

std::uint32_t NumberOf(const Bytes& payload) {
    return static_cast<std::uint32_t>(payload[0]) << 24 | static_cast<std::uint32_t>(payload[1]) << 16 |
           static_cast<std::uint32_t>(payload[2]) << 8 | payload[3];
}

struct KeptFrame {
    Bytes payload;
    std::uint64_t microseconds = 0;
    bool operator==(const KeptFrame&) const = default;
};

std::vector<KeptFrame> Contents(const ReplaySource& source) {
    std::vector<KeptFrame> frames(source.FrameCount());
    std::string problem;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_TRUE(source.ReadPayload(i, frames[i].payload, problem)) << problem;
        frames[i].microseconds = source.Microseconds(i);
    }
    return frames;
}

// The decoded figures the views show, compared whole.
void ExpectSameDecodedState(const AcquisitionData& actual, const AcquisitionData& expected) {
    EXPECT_EQ(actual.rawArray, expected.rawArray);
    EXPECT_EQ(std::memcmp(&actual.geometry, &expected.geometry, sizeof(ArrayGeometry)), 0);
    EXPECT_EQ(actual.screenSizeX, expected.screenSizeX);
    EXPECT_EQ(actual.screenSizeY, expected.screenSizeY);
    EXPECT_EQ(actual.screenSizeCode, expected.screenSizeCode);
    EXPECT_EQ(actual.historyCount, expected.historyCount);
    EXPECT_EQ(actual.historyWriteIndex, expected.historyWriteIndex);
    EXPECT_EQ(
        std::memcmp(actual.touchHistory.data(), expected.touchHistory.data(), sizeof(actual.touchHistory)),
        0);
}

struct LimitCase {
    const char* name;
    RewindLimits limits;
    Clock::duration interval;
    std::size_t payloadBytes;
    std::size_t frames;
    // Frames at and after this one arrive `gap` later than the interval says.
    std::size_t gapFrom;
    Clock::duration gap;
    // The oldest frame kept when the time limit decides; none when the byte limit does.
    std::optional<std::size_t> firstKept;
    // The frames a block holds, so that blocks can be seen to go whole (1 when not worked out here).
    std::size_t blockFrames;
};

TEST(RewindBufferTest, DropsWholeBlocksFromTheFrontByTimeOrByBytesAndKeepsTheNewest) {
    constexpr std::size_t kNoGap = ~std::size_t{0};
    constexpr std::size_t kLargest = kMaxPayloadBytes;
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    constexpr std::nullopt_t kBytes = std::nullopt;  // the byte limit decides
    const LimitCase cases[] = {
        // One-second blocks of 100 frames; the block holding 2.99 s before the newest frame stays.
        {"one-second blocks, 2 s kept", {2s, kDefaultRewindBytes}, 10ms, 100, 500, kNoGap, 0s, 200, 100},
        // Frames every 2 ms still go in one-second blocks; the newest is at 2.998 s, the block ending at
        // 1.998 s is kept.
        {"many frames a second, 1 s kept", {1s, kDefaultRewindBytes}, 2ms, 100, 1500, kNoGap, 0s, 500, 500},
        {"fewer frames than the span", {60s, kDefaultRewindBytes}, 10ms, 100, 100, kNoGap, 0s, 0, 100},
        // Nothing before a long pause is within the span, so nothing of it stays.
        {"a gap longer than the span", {60s, kDefaultRewindBytes}, 10ms, 100, 100, 50, 100s, 50, 50},
        // Blocks end at 64 KiB (a sixteenth of the limit) of payloads and frame table: 31 frames.
        {"largest frames in 1 MiB", {60s, kMiB}, 1ms, kLargest, 2000, kNoGap, 0s, kBytes, 31},
        // Blocks end at a second, 1000 frames, before they reach 4 MiB of payload.
        {"largest frames in 64 MiB", {60s, 64 * kMiB}, 1ms, kLargest, 40000, kNoGap, 0s, kBytes, 1000},
        // A hundred thousand frames a second: blocks end at 64 KiB of payloads and frame table.
        {"tiny frames in 1 MiB", {60s, kMiB}, 10us, 4, 200000, kNoGap, 0s, kBytes, 1},
        {"a limit below the smallest is raised", {60s, 1000}, 1ms, kLargest, 2000, kNoGap, 0s, kBytes, 31},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        AcquisitionState state;
        RewindBuffer buffer(c.limits);
        Bytes payload = NumberedPayload(0, c.payloadBytes);
        for (std::size_t frame = 0; frame < c.frames; ++frame) {
            const Clock::duration gap = frame >= c.gapFrom ? c.gap : Clock::duration::zero();
            const Bytes number = NumberedPayload(static_cast<std::uint32_t>(frame), 4);
            std::copy(number.begin(), number.end(), payload.begin());
            buffer.Keep(payload, At(c.interval * static_cast<int>(frame) + gap), state);
        }
        const std::vector<KeptFrame> kept = Contents(*buffer.Freeze());
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.size(), buffer.FrameCount());
        const std::size_t first = NumberOf(kept.front().payload);
        EXPECT_EQ(NumberOf(kept.back().payload), c.frames - 1) << "the newest frame is kept";
        EXPECT_EQ(kept.size(), c.frames - first) << "the kept frames follow one another";
        EXPECT_EQ(first % c.blockFrames, 0u) << "blocks go whole; the oldest kept is " << first;
        EXPECT_LE(buffer.Bytes(), buffer.Limit().bytes);
        EXPECT_GE(buffer.Limit().bytes, kSmallestRewindBytes);
        if (c.firstKept) {
            EXPECT_EQ(first, *c.firstKept);
        } else {
            // No more than two blocks short of the limit: one went because the newest did not fit.
            const std::size_t largestBlock =
                sizeof(AcquisitionData) +
                std::max(c.limits.bytes / 16, c.blockFrames * (kMaxPayloadBytes + 32));
            EXPECT_GT(buffer.Bytes() + 2 * largestBlock, buffer.Limit().bytes);
        }
        const Clock::duration newest =
            c.interval * static_cast<int>(c.frames - 1) + (c.gapFrom < c.frames ? c.gap : 0s);
        const Clock::duration oldest =
            c.interval * static_cast<int>(first) + (first >= c.gapFrom ? c.gap : 0s);
        EXPECT_EQ(buffer.Span(), std::chrono::duration_cast<std::chrono::microseconds>(newest - oldest));
    }
}

TEST(RewindBufferTest, KeepsFramesOfEveryLengthUpToTheLargestPayloadWithTheirTimes) {
    AcquisitionState state;
    RewindBuffer buffer;
    std::vector<KeptFrame> expected;
    for (std::size_t length = 1; length <= kMaxPayloadBytes; length += 37) {
        const std::uint64_t microseconds = 1000 * (length - 1);
        expected.push_back({NumberedPayload(static_cast<std::uint32_t>(length), length), microseconds});
        buffer.Keep(expected.back().payload, At(5s + std::chrono::microseconds(microseconds)), state);
    }
    const Bytes largest = NumberedPayload(7, kMaxPayloadBytes);
    buffer.Keep(largest, At(5s + 3s), state);
    expected.push_back({largest, 3'000'000});
    const std::unique_ptr<ReplaySource> frozen = buffer.Freeze();
    EXPECT_TRUE(frozen->HasRecordedTimes());
    EXPECT_EQ(Contents(*frozen), expected);

    Bytes payload;
    std::string problem;
    EXPECT_FALSE(frozen->ReadPayload(expected.size(), payload, problem));
    EXPECT_NE(problem, "");
}

TEST(RewindBufferTest, AnEarlierTimeThanTheNewestFramesCountsAsTheNewestFrames) {
    AcquisitionState state;
    RewindBuffer buffer;
    buffer.Keep(Bytes{1}, At(2s), state);
    buffer.Keep(Bytes{2}, At(1s), state);
    buffer.Keep(Bytes{3}, At(3s), state);
    const std::vector<KeptFrame> kept = Contents(*buffer.Freeze());
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[1].microseconds, 0u);
    EXPECT_EQ(kept[2].microseconds, 1'000'000u);
}

// A run's frames as the run controller feeds them: each kept, then decoded into the live state.
class DecodedRun {
  public:
    explicit DecodedRun(RewindLimits limits) : buffer(limits) { state.SetInitialValues(); }

    void Take(const Bytes& payload, Clock::duration at) {
        buffer.Keep(payload, At(at), state);
        decoder.DecodePayload(payload);
    }

    // Frame `number`'s raw array and touch, in a 4 × 3 array of 16-bit samples.
    static Bytes SampleFrame(int number) {
        std::vector<std::int32_t> samples(12);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = number * 16 + static_cast<int>(i);
        const TouchPoint point{static_cast<std::int16_t>(number), static_cast<std::int16_t>(2 * number), 0};
        RecordEncoder encoder;
        if (number == 0) encoder.Geometry(2, 4, 3).ScreenSize(1, 800, 480);
        return encoder.RawArrayBlock(samples, 2)
            .TouchReport(std::span(&point, number % 3 != 0 ? 1 : 0), false)
            .Take();
    }

    // The state after the frozen frames, decoded from the frozen start state.
    static AcquisitionData Replayed(const ReplaySource& source) {
        AcquisitionState replayed;
        const std::optional<AcquisitionData> start = source.StartState();
        EXPECT_TRUE(start.has_value());
        if (start) replayed.Modify([&](AcquisitionData& data) { data = *start; });
        testing::RecordingOutput output;
        FrameDecoder decoder(replayed, output);
        Bytes payload;
        std::string problem;
        for (std::size_t i = 0; i < source.FrameCount(); ++i) {
            EXPECT_TRUE(source.ReadPayload(i, payload, problem));
            decoder.DecodePayload(payload);
        }
        return replayed.Snapshot();
    }

    AcquisitionState state;
    testing::RecordingOutput output;
    FrameDecoder decoder{state, output};
    RewindBuffer buffer;
};

TEST(RewindBufferTest, TheOldestKeptFramesStartFromTheStateBeforeThemWhateverWasDropped) {
    DecodedRun run({1s, kDefaultRewindBytes});
    for (int frame = 0; frame < 400; ++frame) run.Take(DecodedRun::SampleFrame(frame), 10ms * frame);
    const std::unique_ptr<ReplaySource> frozen = run.buffer.Freeze();
    ASSERT_LT(frozen->FrameCount(), 400u) << "the frame describing the stream was dropped";
    const std::optional<AcquisitionData> start = frozen->StartState();
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->geometry.arrayColumns, 4);
    EXPECT_EQ(start->screenSizeX, 800);
    ExpectSameDecodedState(DecodedRun::Replayed(*frozen), run.state.Snapshot());
}

TEST(RewindBufferTest, FramesAfterAnEndedBlockStartFromTheStateAsItIsThen) {
    DecodedRun run({1s, kDefaultRewindBytes});
    for (int frame = 0; frame < 10; ++frame) run.Take(DecodedRun::SampleFrame(frame), 1ms * frame);
    // A pause, during which the player left the views another state.
    run.buffer.EndBlock();
    run.state.Modify([](AcquisitionData& data) { data.rawArray.fill(-5); });
    for (int frame = 10; frame < 20; ++frame) run.Take(DecodedRun::SampleFrame(frame), 500ms + 1ms * frame);
    run.Take(DecodedRun::SampleFrame(20), 1400ms);
    const std::unique_ptr<ReplaySource> frozen = run.buffer.Freeze();
    ASSERT_EQ(frozen->FrameCount(), 11u);
    ExpectSameDecodedState(DecodedRun::Replayed(*frozen), run.state.Snapshot());
}

TEST(RewindBufferTest, AFrozenSourceStaysAsItWasWhileTheBufferGoesOnAndRestarts) {
    AcquisitionState state;
    RewindBuffer buffer({1s, kDefaultRewindBytes});
    std::uint32_t number = 0;
    const auto keep = [&](int frames) {
        for (int i = 0; i < frames; ++i, ++number)
            buffer.Keep(NumberedPayload(number, 300), At(10ms * number), state);
    };
    keep(150);
    const std::unique_ptr<ReplaySource> frozen = buffer.Freeze();
    const std::vector<KeptFrame> before = Contents(*frozen);
    ASSERT_EQ(before.size(), 150u);
    const std::optional<AcquisitionData> startBefore = frozen->StartState();

    // More frames: into the block that was being filled when frozen, then enough to drop it.
    keep(400);
    EXPECT_EQ(Contents(*frozen), before);
    const std::unique_ptr<ReplaySource> later = buffer.Freeze();
    EXPECT_GT(NumberOf(Contents(*later).front().payload), 150u);

    buffer.Restart({5s, 2 * kSmallestRewindBytes});
    EXPECT_EQ(buffer.FrameCount(), 0u);
    EXPECT_EQ(buffer.Bytes(), 0u);
    EXPECT_EQ(buffer.Span(), 0us);
    EXPECT_EQ(buffer.Limit(), (RewindLimits{5s, 2 * kSmallestRewindBytes}));
    EXPECT_EQ(buffer.Freeze()->FrameCount(), 0u);
    EXPECT_FALSE(buffer.Freeze()->StartState().has_value());
    EXPECT_EQ(Contents(*frozen), before);
    ASSERT_TRUE(frozen->StartState().has_value());
    EXPECT_EQ(frozen->StartState()->rawArray, startBefore->rawArray);

    keep(1);
    EXPECT_EQ(NumberOf(Contents(*buffer.Freeze()).front().payload), 550u) << "a restarted buffer keeps anew";
}

// The run's decoder keeps frames while the window freezes and reads them.
TEST(RewindBufferTest, FreezingWhileFramesAreKeptGivesConsecutiveFramesInOrder) {
    AcquisitionState state;
    RewindBuffer buffer({1s, kSmallestRewindBytes});
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        for (std::uint32_t number = 0; number < 20000; ++number)
            buffer.Keep(NumberedPayload(number, 4 + number % 600), At(1ms * number), state);
        done = true;
    });
    std::size_t freezes = 0;
    while (!done || freezes == 0) {
        const std::unique_ptr<ReplaySource> frozen = buffer.Freeze();
        ++freezes;
        const std::vector<KeptFrame> kept = Contents(*frozen);
        for (std::size_t i = 1; i < kept.size(); ++i) {
            ASSERT_EQ(NumberOf(kept[i].payload), NumberOf(kept[i - 1].payload) + 1);
            ASSERT_GE(kept[i].microseconds, kept[i - 1].microseconds);
        }
        ASSERT_LE(buffer.Bytes(), kSmallestRewindBytes);
    }
    feeder.join();
    EXPECT_EQ(NumberOf(Contents(*buffer.Freeze()).back().payload), 19999u);
}

}  // namespace
}  // namespace nimbra
