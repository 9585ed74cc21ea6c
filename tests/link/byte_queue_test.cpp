/*
 * Checks ByteQueue, a ring of kSlots byte slots that holds at most kSlots - 1 bytes. Push and Pop
 * keep bytes in order across repeated fills that wrap the ring. PushAll takes a whole read or none
 * of it, and Clear drops everything queued.
 */
#include "link/byte_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace nimbra {
namespace {

TEST(ByteQueue, HoldsOneByteLessThanItsSlotsAndKeepsOrderAcrossTheWrap) {
    ByteQueue queue;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < ByteQueue::kSlots - 1; ++i) ASSERT_TRUE(queue.Push(static_cast<std::uint8_t>(i)));
        // With kSlots - 1 bytes queued the ring has no usable slot left, so one more Push fails
        // and leaves the queue as it was.
        EXPECT_FALSE(queue.Push(0xAA));
        EXPECT_EQ(queue.Count(), ByteQueue::kSlots - 1);
        std::uint8_t byte = 0;
        for (int i = 0; i < ByteQueue::kSlots - 1; ++i) {
            ASSERT_TRUE(queue.Pop(byte));
            ASSERT_EQ(byte, static_cast<std::uint8_t>(i));
        }
        EXPECT_FALSE(queue.Pop(byte));
        ASSERT_TRUE(queue.Push(7));  // shift the ring so the next round wraps elsewhere
        ASSERT_TRUE(queue.Pop(byte));
    }
}

// 12000 queued plus 287 reaches the same 12287-byte ceiling the empty-queue cases show, so 288
// bytes is one too many and the read is refused whole; the count check confirms a refused read
// adds none of its bytes.
TEST(ByteQueue, TakesAReadOnlyWhenMoreSlotsAreFreeThanItHasBytes) {
    struct Case {
        int queued;
        std::size_t readBytes;
        bool taken;
    };
    for (const Case& c : {Case{12000, 288, false}, Case{12000, 287, true}, Case{0, 12287, true},
                          Case{0, 12288, false}, Case{1, 12286, true}}) {
        ByteQueue queue;
        for (int i = 0; i < c.queued; ++i) queue.Push(1);
        const std::vector<std::uint8_t> read(c.readBytes, 2);
        EXPECT_EQ(queue.PushAll(read), c.taken) << c.queued << " queued, " << c.readBytes << " read";
        EXPECT_EQ(queue.Count(), c.queued + (c.taken ? static_cast<int>(c.readBytes) : 0));
    }
}

TEST(ByteQueue, ClearEmptiesIt) {
    ByteQueue queue;
    queue.Push(1);
    queue.Push(2);
    queue.Clear();
    std::uint8_t byte = 0;
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_FALSE(queue.Pop(byte));
}

}  // namespace
}  // namespace nimbra
