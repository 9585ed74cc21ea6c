/*
 * Exercises the ReplyAssembler, which pulls bytes from a ByteQueue and treats a reply as complete
 * two bytes after the last hash it has seen, leaving any later bytes queued. The tests cover
 * replies split over several pumps, Reset between replies, the completion stamp, long replies, a
 * text that fills the buffer without ending, and TimeOut. Each case builds its own assembler and
 * queue, so nothing carries over between cases.
 */
#include "link/reply_assembler.h"

#include <gtest/gtest.h>

#include <string>

namespace nimbra {
namespace {

// Pushes each character as one byte, so a string literal stands for what the port delivered.
void Queue(ByteQueue& queue, const std::string& text) {
    for (char c : text) queue.Push(static_cast<std::uint8_t>(c));
}

// Drains the queue to show which bytes the assembler left unread.
std::string Rest(ByteQueue& queue) {
    std::string rest;
    std::uint8_t byte = 0;
    while (queue.Pop(byte)) rest += static_cast<char>(byte);
    return rest;
}

TEST(ReplyAssembler, CompletesTwoBytesAfterTheLastHash) {
    struct Case {
        const char* name;
        std::string received;
        std::string reply;  // empty: no reply completes
        std::string stillQueued;
    };
    // For example, in "$A#O#KZ" the hash at index 4 is the last one, so the reply ends two bytes
    // later at Z. The earlier hash only counts as text.
    const std::vector<Case> cases = {
        {"plain reply", "$QV,0012#OK", "$QV,0012#OK", ""},
        {"bytes after the reply stay queued", "$A#OK$B#Q", "$A#OK", "$B#Q"},
        {"hash among the two bytes moves the end", "$A##OK", "$A##OK", ""},
        {"hash as the second byte", "$A#O#KZ", "$A#O#KZ", ""},
        {"line break before the reply", "\r\n$A#OK", "\r\n$A#OK", ""},
        {"no hash yet", "$QV52,0012,", "", ""},
        {"only one byte after the hash", "$A#O", "", ""},
        {"percent sign kept", "$SD,0092#O%", "$SD,0092#O%", ""},
    };
    for (const Case& c : cases) {
        ReplyAssembler assembler;
        ByteQueue queue;
        Queue(queue, c.received);
        assembler.PumpReplyBytes(queue);
        EXPECT_EQ(assembler.ReplyText(), c.reply) << c.name;
        // An empty expected reply means the assembler must still be Waiting; any other expected
        // reply means Complete.
        EXPECT_EQ(assembler.State(), c.reply.empty() ? ReplyState::Waiting : ReplyState::Complete) << c.name;
        EXPECT_EQ(Rest(queue), c.stillQueued) << c.name;
    }
}

TEST(ReplyAssembler, AReplyMayArriveInPiecesAndTheNextOneFollowsAfterAReset) {
    ReplyAssembler assembler;
    ByteQueue queue;
    Queue(queue, "$QV7bit,00");
    assembler.PumpReplyBytes(queue);
    Queue(queue, "08#O");
    assembler.PumpReplyBytes(queue);
    EXPECT_EQ(assembler.State(), ReplyState::Waiting);
    // The K completes the reply, and "$next#OK" must stay queued until Reset, as the last pump
    // shows.
    Queue(queue, "K$next#OK");
    assembler.PumpReplyBytes(queue);
    EXPECT_EQ(assembler.ReplyText(), "$QV7bit,0008#OK");
    assembler.Reset();
    EXPECT_EQ(assembler.ReplyText(), "");
    EXPECT_EQ(assembler.State(), ReplyState::Waiting);
    assembler.PumpReplyBytes(queue);
    EXPECT_EQ(assembler.ReplyText(), "$next#OK");
}

TEST(ReplyAssembler, ItsStampIsWhenTheLatestReplyCompleted) {
    ReplyAssembler assembler;
    ByteQueue queue;
    Queue(queue, "$QV,00#O");
    assembler.PumpReplyBytes(queue);
    EXPECT_EQ(assembler.ReplyStamp(), InputClock::time_point{});  // incomplete: nothing to show yet

    const InputClock::time_point beforeCompleted = InputClock::now();
    Queue(queue, "K$QV,01#O");
    assembler.PumpReplyBytes(queue);
    const InputClock::time_point afterCompleted = InputClock::now();
    const InputClock::time_point completed = assembler.ReplyStamp();
    EXPECT_GE(completed, beforeCompleted);
    EXPECT_LE(completed, afterCompleted);

    // Pumping while a reply is complete must not move the stamp even though more bytes wait. The K
    // that follows then moves it past the first completion.
    assembler.PumpReplyBytes(queue);  // the next reply's start completes nothing
    EXPECT_EQ(assembler.ReplyStamp(), completed);
    Queue(queue, "K");
    assembler.PumpReplyBytes(queue);
    EXPECT_GE(assembler.ReplyStamp(), afterCompleted);

    assembler.Reset();
    EXPECT_EQ(assembler.ReplyStamp(), InputClock::time_point{});
}

TEST(ReplyAssembler, AHashFarIntoALongReplyStillEndsIt) {
    // Positions either side of 255 and 256, and far beyond them, check that the end is found
    // however far into the text the hash lies.
    for (std::size_t hashIndex : {253u, 254u, 255u, 256u, 600u, 2996u}) {
        ReplyAssembler assembler;
        ByteQueue queue;
        const std::string reply = std::string(hashIndex, 'a') + "#OK";
        Queue(queue, reply);
        assembler.PumpReplyBytes(queue);
        EXPECT_EQ(assembler.ReplyText(), reply) << "hash at " << hashIndex;
    }
}

TEST(ReplyAssembler, TextThatFillsTheBufferWithoutEndingIsDiscarded) {
    ReplyAssembler assembler;
    ByteQueue queue;
    // Exactly kMaxTextBytes with no hash fills the text. The next reply must still assemble whole,
    // and the filled text must count once as discarded.
    Queue(queue, std::string(ReplyAssembler::kMaxTextBytes, 'x'));
    assembler.PumpReplyBytes(queue);
    Queue(queue, "$A#OK");
    assembler.PumpReplyBytes(queue);
    EXPECT_EQ(assembler.ReplyText(), "$A#OK");
    EXPECT_EQ(assembler.DiscardedTexts(), 1u);
}

TEST(ReplyAssembler, TimeOutOnlyMarksAWaitThatHasNotCompleted) {
    ReplyAssembler assembler;
    // A fresh assembler is Waiting, so TimeOut marks it and reports true. Once the reply is
    // complete, TimeOut reports false and leaves the state alone.
    EXPECT_TRUE(assembler.TimeOut());
    EXPECT_EQ(assembler.State(), ReplyState::TimedOut);

    assembler.Reset();
    ByteQueue queue;
    Queue(queue, "$A#OK");
    assembler.PumpReplyBytes(queue);
    EXPECT_FALSE(assembler.TimeOut());
    EXPECT_EQ(assembler.State(), ReplyState::Complete);
}

}  // namespace
}  // namespace nimbra
