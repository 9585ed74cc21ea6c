/*
 * A queue of whole messages with a running byte tally. Push appends at the back, and WriteTo
 * drains from the front through a non-blocking descriptor. firstOffset_ records how far a partly
 * written front message got, so the next call resumes in the middle of it.
 */
#include "tools/simulator/pending_output.h"

#include <unistd.h>

#include <cerrno>

namespace nimbra::sim {

void PendingOutput::Push(std::vector<std::uint8_t> bytes, std::optional<std::uint32_t> sequence,
                         Clock::time_point readyAt) {
    // Empty messages are dropped, so each queued message has a last byte whose write counts it as
    // sent.
    if (bytes.empty()) return;
    pendingBytes_ += bytes.size();
    messages_.push_back({std::move(bytes), sequence, readyAt});
}

std::optional<PendingOutput::Clock::time_point> PendingOutput::NextReady() const {
    if (Empty()) return std::nullopt;
    return messages_.front().readyAt;
}

PendingOutput::Written PendingOutput::WriteTo(int fd, Clock::time_point now) {
    Written written;
    while (ReadyAt(now)) {
        const Message& first = messages_.front();
        const std::size_t remaining = first.bytes.size() - firstOffset_;
        const ssize_t count = ::write(fd, first.bytes.data() + firstOffset_, remaining);
        if (count < 0) {
            if (errno == EINTR) continue;
            written.failed = errno != EAGAIN && errno != EWOULDBLOCK;
            break;
        }
        const auto taken = static_cast<std::size_t>(count);
        written.bytes += taken;
        pendingBytes_ -= taken;
        firstOffset_ += taken;
        // A short write means the terminal took all it would; the message stays at the front, and
        // the offset marks where the next write resumes.
        if (taken < remaining) break;
        if (first.sequence) {
            ++written.frames;
            written.lastSequence = first.sequence;
        } else {
            ++written.replies;
        }
        messages_.pop_front();
        firstOffset_ = 0;
    }
    return written;
}

}  // namespace nimbra::sim
