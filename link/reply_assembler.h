#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "link/acquisition_state.h"
#include "link/byte_queue.h"

namespace nimbra {

enum class ReplyState : std::uint8_t { Waiting = 0, Complete = 1, TimedOut = 2 };

// Collects the bridge board's text replies. A reply is everything received since the previous one up
// to and including the second byte after its last '#'. Fed by the serial reader; reset and read by
// the command sender and the views on other threads.
class ReplyAssembler {
  public:
    static constexpr std::size_t kBufferBytes = 3000;
    // The reply text always keeps a terminating zero, so readers may treat it as a C string.
    static constexpr std::size_t kMaxTextBytes = kBufferBytes - 1;

    // Feeds queued bytes until a reply completes; the bytes after it stay queued for the next call.
    // When no reply completes, every queued byte is taken and the queue left empty.
    void PumpReplyBytes(ByteQueue& queue);

    // Forgets the collected text and the last reply, and waits for a new one.
    void Reset();

    // Marks the wait as timed out unless a reply completed meanwhile; true when it did mark it.
    bool TimeOut();

    ReplyState State() const { return state_.load(std::memory_order_acquire); }
    std::string ReplyText() const;
    // When the latest reply completed; none after a Reset. A view reads it before ReplyText(), so that
    // the text it shows is never older than the stamp it records the latency of.
    InputClock::time_point ReplyStamp() const;
    // Collected text thrown away because it filled the buffer without completing a reply.
    std::uint64_t DiscardedTexts() const { return discarded_.load(std::memory_order_relaxed); }

  private:
    void DiscardCollectedLocked();

    mutable std::mutex mutex_;
    std::array<char, kBufferBytes> collecting_{};
    std::size_t textLength_ = 0;
    bool terminatorSeen_ = false;
    std::size_t endIndex_ = 0;
    std::array<char, kBufferBytes> replyText_{};
    InputClock::time_point replyCompleted_{};
    std::atomic<ReplyState> state_{ReplyState::Waiting};
    std::atomic<std::uint64_t> discarded_{0};
};

}  // namespace nimbra
