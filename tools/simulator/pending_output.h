#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace nimbra::sim {

// Frames and replies waiting for the pseudo-terminal to take them. A program that stops reading
// makes the terminal refuse bytes; the device then stops producing (see Full) rather than piling up
// memory, and resumes where it stopped once bytes flow again. Messages are written whole and in order,
// each not before the moment it is ready.
class PendingOutput {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxPendingBytes = 64 * 1024;

    // sequence: the frame's number; none for a bridge reply. readyAt: when it may go out (at once by
    // default).
    void Push(std::vector<std::uint8_t> bytes, std::optional<std::uint32_t> sequence,
              Clock::time_point readyAt = {});

    bool Empty() const { return messages_.empty(); }
    bool Full() const { return pendingBytes_ >= kMaxPendingBytes; }
    // Whether the next message may go out at now.
    bool ReadyAt(Clock::time_point now) const { return !Empty() && messages_.front().readyAt <= now; }
    // When the next message may go out; none when nothing waits.
    std::optional<Clock::time_point> NextReady() const;

    struct Written {
        std::size_t bytes = 0;
        std::size_t frames = 0;   // frames whose last byte went out
        std::size_t replies = 0;  // replies whose last byte went out
        std::optional<std::uint32_t> lastSequence;
        bool failed = false;  // the descriptor reported an error other than "try again"
    };
    // Writes as much of the messages ready at now as the non-blocking descriptor takes.
    Written WriteTo(int fd, Clock::time_point now = Clock::now());

  private:
    struct Message {
        std::vector<std::uint8_t> bytes;
        std::optional<std::uint32_t> sequence;
        Clock::time_point readyAt;
    };

    std::deque<Message> messages_;
    std::size_t firstOffset_ = 0;  // bytes of the first message already written
    std::size_t pendingBytes_ = 0;
};

}  // namespace nimbra::sim
