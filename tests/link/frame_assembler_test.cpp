/*
 * Checks FrameAssembler on hand-built and encoded streams. The tests cover which payloads reach
 * the FrameQueue, what the counters record for each fault, how an oversize length is dropped and
 * when the declared length appears. FrameQueue is also checked on its own: a full queue refuses
 * the newest frame, WaitPop blocks until another thread pushes, and each popped frame carries the
 * time it was pushed.
 */
#include "link/frame_assembler.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

#include "link/frame_format.h"
#include "tests/support/bytes.h"

namespace nimbra {
namespace {

using testing::Bytes;
using testing::Concat;

// Counts up from 0x10 and wraps past 0xFF as uint8_t, so long payloads repeat.
Bytes PayloadOf(std::size_t length) {
    Bytes payload(length);
    std::iota(payload.begin(), payload.end(), std::uint8_t{0x10});
    return payload;
}

class FrameAssemblerTest : public ::testing::Test {
  protected:
    std::vector<Bytes> TakeAll() {
        std::vector<Bytes> payloads;
        Bytes destination(kMaxPayloadBytes);
        while (auto length = frames.TryPop(destination))
            payloads.emplace_back(destination.begin(), destination.begin() + *length);
        return payloads;
    }

    FrameQueue frames;
    FrameAssembler assembler{frames};
};

TEST_F(FrameAssemblerTest, HandsOverTheFramesOfAByteStream) {
    const Bytes abc = {0x41, 0x42, 0x43};
    // Checksum 02 C4 is the sum 708 of 00 03 FF FC 41 42 43, and 0x04 closes the frame.
    const Bytes validAbc = {0x01, 0x00, 0x03, 0xFF, 0xFC, 0x41, 0x42, 0x43, 0x02, 0xC4, 0x04};
    Bytes badChecksum = validAbc;
    // One above the right low checksum byte.
    badChecksum[9] = 0xC5;
    Bytes badComplement = validAbc;
    // Index 3 must be ~0x00 = 0xFF; 0xFE fails the complement check.
    badComplement[3] = 0xFE;
    Bytes missingEnd = validAbc;
    missingEnd[10] = 0x05;
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Bytes> payloads;
    };
    const std::vector<Case> cases = {
        {"valid frame", validAbc, {abc}},
        {"wrong checksum", badChecksum, {}},
        {"bad length complement", badComplement, {}},
        {"missing end byte", missingEnd, {}},
        {"empty payload", {0x01, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0xFE, 0x04}, {{}}},
        {"noise before and between frames",
         Concat({{0x55, 0x04, 0x00}, validAbc, {0x77}, validAbc}),
         {abc, abc}},
        {"start byte inside the payload", EncodeFrame(Bytes{0x01, 0x01, 0x01}), {{0x01, 0x01, 0x01}}},
        {"start byte after an abandoned header", Concat({{0x01, 0x00, 0x03, 0x00, 0x00}, validAbc}), {abc}},
        {"largest frame", EncodeFrame(PayloadOf(2040)), {PayloadOf(2040)}},
        {"frame after a bad checksum", Concat({badChecksum, validAbc}), {abc}},
    };
    for (const Case& c : cases) {
        FrameQueue queue;
        FrameAssembler fresh(queue);
        fresh.Feed(c.stream);
        std::vector<Bytes> payloads;
        Bytes destination(kMaxPayloadBytes);
        while (auto length = queue.TryPop(destination))
            payloads.emplace_back(destination.begin(), destination.begin() + *length);
        EXPECT_EQ(payloads, c.payloads) << c.name;
    }
}

TEST_F(FrameAssemblerTest, CountsWhatWentWrong) {
    Bytes frame = EncodeFrame(Bytes{1, 2, 3});
    Bytes badChecksum = frame;
    // Index 8 is the high checksum byte of this 11-byte frame.
    badChecksum[8] ^= 1;
    Bytes missingEnd(frame.begin(), frame.end() - 1);
    missingEnd.push_back(0);
    const Bytes badComplement = {0x01, 0x00, 0x03, 0x00, 0xFC};
    assembler.Feed(Concat({frame, badChecksum, missingEnd, badComplement, frame}));
    const FramingCounters& counters = assembler.Counters();
    EXPECT_EQ(counters.framesVerified, 2u);
    EXPECT_EQ(counters.badChecksum, 1u);
    EXPECT_EQ(counters.missingEndByte, 1u);
    EXPECT_EQ(counters.badLengthComplement, 1u);
    // Every byte handed to Feed is counted, faulty frames included: 4 × 11 + 5 = 49.
    EXPECT_EQ(counters.bytesFed, 4 * frame.size() + badComplement.size());
}

TEST_F(FrameAssemblerTest, OverflowsOnALengthBeyondTheLargestFrameAndResynchronises) {
    Bytes tooLong = {0x01, 0x07, 0xF9, 0xF8, 0x06};  // L = 2041
    // Supplies enough bytes for a 2041-byte payload plus checksum and end byte, so only the size
    // limit can reject the frame; the 0x22 filler holds no start byte, so hunting resumes at next.
    tooLong.resize(tooLong.size() + 2041 + 3, 0x22);
    const Bytes next = EncodeFrame(Bytes{9});
    assembler.Feed(Concat({tooLong, next}));
    EXPECT_EQ(TakeAll(), (std::vector<Bytes>{Bytes{9}}));
    EXPECT_EQ(assembler.Counters().overflows, 1u);
}

TEST_F(FrameAssemblerTest, KeepsFramesThatCompleteWhileEarlierOnesWaitForTheDecoder) {
    assembler.Feed(Concat({EncodeFrame(Bytes{1}), EncodeFrame(Bytes{2}), EncodeFrame(Bytes{3})}));
    EXPECT_EQ(TakeAll(), (std::vector<Bytes>{Bytes{1}, Bytes{2}, Bytes{3}}));
}

TEST(FrameAssemblerQueue, AFullQueueDropsTheNewFrameAndCountsIt) {
    // With room for two frames the third is refused and counted while the first two stay; once one
    // is popped, frame 4 fits in behind frame 2.
    FrameQueue queue(2);
    FrameAssembler assembler(queue);
    for (std::uint8_t i = 1; i <= 3; ++i) assembler.Feed(EncodeFrame(Bytes{i}));
    EXPECT_EQ(queue.Dropped(), 1u);
    Bytes destination(kMaxPayloadBytes);
    ASSERT_EQ(queue.TryPop(destination), 1u);
    EXPECT_EQ(destination[0], 1);
    assembler.Feed(EncodeFrame(Bytes{4}));
    ASSERT_EQ(queue.TryPop(destination), 1u);
    EXPECT_EQ(destination[0], 2);
    ASSERT_EQ(queue.TryPop(destination), 1u);
    EXPECT_EQ(destination[0], 4);
}

TEST_F(FrameAssemblerTest, PublishesTheDeclaredLengthOnceTheHeaderIsChecked) {
    const Bytes frame = EncodeFrame(PayloadOf(300));
    assembler.Feed(std::span(frame).first(4));
    // Four bytes leave the second complement unchecked, so no length is published yet.
    EXPECT_EQ(assembler.DeclaredLength(), 0);
    assembler.Feed(std::span(frame).subspan(4, 1));
    EXPECT_EQ(assembler.DeclaredLength(), 300);
}

TEST_F(FrameAssemblerTest, PumpTakesEveryQueuedByteAndEmptiesTheQueue) {
    ByteQueue queue;
    const Bytes frame = EncodeFrame(Bytes{5, 6});
    // Splits the frame after its first payload byte, so the assembler must carry its state from
    // one pump to the next.
    const Bytes half(frame.begin(), frame.begin() + 6);
    queue.PushAll(half);
    assembler.PumpFrameBytes(queue);
    EXPECT_EQ(queue.Count(), 0);
    queue.PushAll(std::span(frame).subspan(6));
    assembler.PumpFrameBytes(queue);
    EXPECT_EQ(TakeAll(), (std::vector<Bytes>{Bytes{5, 6}}));
}

TEST(FrameQueueWait, WaitingDecoderWakesWhenAFrameArrives) {
    FrameQueue queue;
    Bytes destination(kMaxPayloadBytes);
    // Nothing is queued, so a 1 ms wait ends empty.
    EXPECT_FALSE(queue.WaitPop(destination, std::chrono::milliseconds(1)));
    std::thread producer([&] { queue.Push(Bytes{42}); });
    // The 10 s limit only bounds a failing run; the push wakes the wait sooner.
    const auto length = queue.WaitPop(destination, std::chrono::seconds(10));
    producer.join();
    ASSERT_EQ(length, 1u);
    EXPECT_EQ(destination[0], 42);
}

TEST(FrameQueueArrival, EachFrameComesOutWithTheTimeItWasPushed) {
    using Clock = FrameQueue::Clock;
    FrameQueue queue;
    const Clock::time_point beforeFirst = Clock::now();
    queue.Push(Bytes{1});
    const Clock::time_point betweenPushes = Clock::now();
    queue.Push(Bytes{2});
    const Clock::time_point afterSecond = Clock::now();

    Bytes destination(kMaxPayloadBytes);
    Clock::time_point first;
    Clock::time_point second;
    // Both pops can also return the push time, and each must lie between the clock readings taken
    // around its push.
    ASSERT_EQ(queue.TryPop(destination, first), 1u);
    ASSERT_EQ(queue.WaitPop(destination, std::chrono::seconds(10), second), 1u);
    EXPECT_EQ(destination[0], 2);
    EXPECT_LE(beforeFirst, first);
    EXPECT_LE(first, betweenPushes);
    EXPECT_LE(betweenPushes, second);
    EXPECT_LE(second, afterSecond);
}

}  // namespace
}  // namespace nimbra
