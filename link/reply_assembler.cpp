/*
 * Builds text replies from serial bytes, one byte at a time, under mutex_. A reply is complete two
 * bytes after the latest '#' seen. It is then copied to replyText_, stamped with InputClock::now()
 * and flagged Complete, and collection starts again at zero. Reset(), TimeOut(), ReplyText() and
 * ReplyStamp() take the same mutex, so a reader sees either the whole previous reply or the whole
 * new one.
 */
#include "link/reply_assembler.h"

#include <cstring>

namespace nimbra {

// Zero-filling matters because a whole reply is copied out of collecting_ and read with strnlen,
// so shorter text must not carry leftovers from longer text.
void ReplyAssembler::DiscardCollectedLocked() {
    collecting_.fill(0);
    textLength_ = 0;
    terminatorSeen_ = false;
    endIndex_ = 0;
}

void ReplyAssembler::PumpReplyBytes(ByteQueue& queue) {
    const int count = queue.Count();
    bool completed = false;
    {
        std::lock_guard lock(mutex_);
        std::uint8_t byte = 0;
        for (int i = 0; i < count && !completed; ++i) {
            queue.Pop(byte);
            // Writes only reach index kMaxTextBytes - 1, so the last array byte stays zero. A full
            // buffer without a reply is dropped and counted.
            if (textLength_ == kMaxTextBytes) {
                discarded_.fetch_add(1, std::memory_order_relaxed);
                DiscardCollectedLocked();
            }
            const char c = static_cast<char>(byte);
            // A later '#' moves the end again. For example, with "AB#xy" the '#' lands at index 2,
            // endIndex_ becomes 4, and the reply completes on 'y'.
            if (c == '#') {
                endIndex_ = textLength_ + 2;
                terminatorSeen_ = true;
            }
            collecting_[textLength_] = c;
            if (terminatorSeen_ && endIndex_ == textLength_) {
                replyText_ = collecting_;
                replyCompleted_ = InputClock::now();
                DiscardCollectedLocked();
                state_.store(ReplyState::Complete, std::memory_order_release);
                completed = true;
            } else {
                ++textLength_;
            }
        }
    }
    if (!completed) queue.Clear();
}

void ReplyAssembler::Reset() {
    std::lock_guard lock(mutex_);
    DiscardCollectedLocked();
    replyText_.fill(0);
    replyCompleted_ = {};
    state_.store(ReplyState::Waiting, std::memory_order_release);
}

// The lock orders this against a completing pump. A reply that is already Complete, or a wait
// already TimedOut, is left alone and gives false.
bool ReplyAssembler::TimeOut() {
    std::lock_guard lock(mutex_);
    ReplyState expected = ReplyState::Waiting;
    return state_.compare_exchange_strong(expected, ReplyState::TimedOut, std::memory_order_acq_rel);
}

std::string ReplyAssembler::ReplyText() const {
    std::lock_guard lock(mutex_);
    return std::string(replyText_.data(), ::strnlen(replyText_.data(), replyText_.size()));
}

InputClock::time_point ReplyAssembler::ReplyStamp() const {
    std::lock_guard lock(mutex_);
    return replyCompleted_;
}

}  // namespace nimbra
