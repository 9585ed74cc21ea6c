/*
 * Tests PendingOutput, a queue of messages written to a non-blocking descriptor. A message pushed
 * with a sequence number counts as a frame, one without as a reply, and either may carry a ready
 * time. WriteTo writes what the descriptor accepts and resumes a partial message on the next call.
 * It reports bytes, completed frames and replies, and the last completed sequence. A pipe shrunk
 * to 4096 bytes forces short writes.
 */
#include "tools/simulator/pending_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

namespace nimbra::sim {
namespace {

// A pipe with the smallest buffer the kernel allows, so that writes are cut short.
class NarrowPipe : public ::testing::Test {
  protected:
    void SetUp() override {
        // Non-blocking ends make a full pipe cut a write short instead of stalling the test.
        ASSERT_EQ(::pipe2(ends_.data(), O_NONBLOCK | O_CLOEXEC), 0);
        ::fcntl(ends_[1], F_SETPIPE_SZ, 4096);
    }
    void TearDown() override {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }
    int WriteEnd() const { return ends_[1]; }
    // Reading stops at the first read that returns 0 or fails. On the non-blocking read end, an
    // empty pipe fails with EAGAIN.
    void Drain(std::vector<std::uint8_t>& into) {
        std::array<std::uint8_t, 4096> chunk{};
        ssize_t count = 0;
        while ((count = ::read(ends_[0], chunk.data(), chunk.size())) > 0) {
            into.insert(into.end(), chunk.begin(), chunk.begin() + count);
        }
    }

  private:
    std::array<int, 2> ends_{-1, -1};
};

std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t first) {
    std::vector<std::uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

TEST_F(NarrowPipe, WritesMessagesWholeAndInOrderAcrossShortWrites) {
    PendingOutput output;
    const std::vector<std::uint8_t> reply = Bytes(3, 'a');
    // 10000 bytes cannot fit in a 4096-byte pipe, so the first WriteTo must stop partway through
    // this frame.
    const std::vector<std::uint8_t> frame = Bytes(10000, 0);
    const std::vector<std::uint8_t> laterFrame = Bytes(5, 200);
    output.Push(reply, std::nullopt);
    output.Push(frame, 7u);
    output.Push(laterFrame, 8u);

    std::vector<std::uint8_t> received;
    PendingOutput::Written total;
    // The round limit turns a stall into a failure rather than a hang.
    for (int round = 0; round < 100 && !output.Empty(); ++round) {
        const PendingOutput::Written written = output.WriteTo(WriteEnd());
        ASSERT_FALSE(written.failed);
        total.bytes += written.bytes;
        total.frames += written.frames;
        total.replies += written.replies;
        // Only rounds that complete a frame report a sequence, so the last one reported is kept.
        if (written.lastSequence) total.lastSequence = written.lastSequence;
        if (round == 0) {
            EXPECT_LT(written.bytes, reply.size() + frame.size())
                << "the pipe should have cut the write short";
            // A frame written only in part is not yet counted.
            EXPECT_EQ(written.frames, 0u);
        }
        Drain(received);
    }
    std::vector<std::uint8_t> expected = reply;
    expected.insert(expected.end(), frame.begin(), frame.end());
    expected.insert(expected.end(), laterFrame.begin(), laterFrame.end());
    EXPECT_EQ(received, expected);
    EXPECT_EQ(total.bytes, expected.size());
    EXPECT_EQ(total.frames, 2u);
    EXPECT_EQ(total.replies, 1u);
    EXPECT_EQ(total.lastSequence, 8u);
}

TEST_F(NarrowPipe, IsFullWhileTheReaderLagsAndEmptiesOnceItReads) {
    PendingOutput output;
    std::uint32_t sequence = 0;
    while (!output.Full()) output.Push(Bytes(1000, 0), sequence++);
    // Full must not trip before about kMaxPendingBytes worth of 1000-byte frames are queued.
    EXPECT_GE(sequence, PendingOutput::kMaxPendingBytes / 1000);
    std::vector<std::uint8_t> received;
    for (int round = 0; round < 1000 && !output.Empty(); ++round) {
        output.WriteTo(WriteEnd());
        Drain(received);
    }
    EXPECT_TRUE(output.Empty());
    EXPECT_FALSE(output.Full());
    EXPECT_EQ(received.size(), sequence * 1000u);
}

TEST_F(NarrowPipe, AMessageGoesOutNoSoonerThanItIsReady) {
    using Clock = PendingOutput::Clock;
    const Clock::time_point now = Clock::now();
    const Clock::time_point readyAt = now + std::chrono::milliseconds(95);
    PendingOutput output;
    // The first message is held 95 ms; the second has no ready time.
    output.Push(Bytes(3, 'a'), std::nullopt, readyAt);
    output.Push(Bytes(3, 'x'), std::nullopt);
    EXPECT_FALSE(output.ReadyAt(now));
    EXPECT_EQ(output.NextReady(), readyAt);
    // An unready message holds back everything behind it, so order is kept even for a message that
    // is ready.
    EXPECT_EQ(output.WriteTo(WriteEnd(), now).bytes, 0u) << "nor does the message behind it";
    EXPECT_TRUE(output.ReadyAt(readyAt));
    const PendingOutput::Written written = output.WriteTo(WriteEnd(), readyAt);
    // Both messages count as replies, since neither carries a sequence.
    EXPECT_EQ(written.replies, 2u);
    std::vector<std::uint8_t> received;
    Drain(received);
    EXPECT_EQ(received, (std::vector<std::uint8_t>{'a', 'b', 'c', 'x', 'y', 'z'}));
    // NextReady has nothing to report once the queue is empty.
    EXPECT_EQ(output.NextReady(), std::nullopt);
}

TEST(PendingOutput, ABrokenDescriptorFailsAndKeepsTheMessages) {
    PendingOutput output;
    output.Push(Bytes(4, 0), std::nullopt);
    // Writing to descriptor -1 fails, and WriteTo reports the failure with no bytes consumed. The
    // message stays queued for a later attempt.
    const PendingOutput::Written written = output.WriteTo(-1);
    EXPECT_TRUE(written.failed);
    EXPECT_EQ(written.bytes, 0u);
    EXPECT_FALSE(output.Empty());
}

}  // namespace
}  // namespace nimbra::sim
