#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace nimbra::sim {

// Frames and replies waiting for the pseudo-terminal to take them. A program that stops reading
// makes the terminal refuse bytes; the device then stops producing (see Full) rather than piling up
// memory, and resumes where it stopped once bytes flow again. Messages are written whole and in order.
class PendingOutput {
  public:
    static constexpr std::size_t kMaxPendingBytes = 64 * 1024;

    // sequence: the frame's number; none for a bridge reply.
    void Push(std::vector<std::uint8_t> bytes, std::optional<std::uint32_t> sequence);

    bool Empty() const { return messages_.empty(); }
    bool Full() const { return pendingBytes_ >= kMaxPendingBytes; }

    struct Written {
        std::size_t bytes = 0;
        std::size_t frames = 0;   // frames whose last byte went out
        std::size_t replies = 0;  // replies whose last byte went out
        std::optional<std::uint32_t> lastSequence;
        bool failed = false;  // the descriptor reported an error other than "try again"
    };
    // Writes as much as the non-blocking descriptor takes.
    Written WriteTo(int fd);

  private:
    struct Message {
        std::vector<std::uint8_t> bytes;
        std::optional<std::uint32_t> sequence;
    };

    std::deque<Message> messages_;
    std::size_t firstOffset_ = 0;  // bytes of the first message already written
    std::size_t pendingBytes_ = 0;
};

}  // namespace nimbra::sim
