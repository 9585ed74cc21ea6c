/*
 * Turns a stream of bytes into verified frame payloads using three states. In Idle and Overflow
 * the assembler skips ahead to the next start byte. In Collecting it takes the four header bytes
 * after the start byte one at a time, then takes the body in runs. The length has to match its
 * complement before the body is taken. The finished frame needs its end byte and a matching
 * checksum before its payload is pushed to the frame queue. Feed, FeedFrameByte and PumpFrameBytes
 * all frame bytes through Consume.
 */
#include "link/frame_assembler.h"

#include <algorithm>
#include <cstring>

namespace nimbra {

namespace {
void Count(std::atomic<std::uint64_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
}

// Where the end byte of a frame with this payload length sits.
constexpr std::size_t EndPosition(std::int32_t length) {
    // Header, payload and checksum bytes minus one for a zero-based index: a payload of 10 bytes
    // ends at index 17.
    return static_cast<std::size_t>(length) + kFrameOverheadBytes - 1;
}

// The bytes a pump hands over at once; the ring wraps, so they are gathered first.
constexpr int kPumpChunkBytes = 4096;
}  // namespace

FrameAssembler::FrameAssembler(FrameQueue& frames, FrameRecorder* recorder,
                               SharedDeclaredLength* declaredLength)
    : frames_(frames),
      recorder_(recorder),
      declaredLength_(declaredLength != nullptr ? *declaredLength : ownDeclaredLength_) {}

bool FrameAssembler::FeedFrameByte(std::uint8_t byte) {
    // Read before Consume changes state_: the byte counts as accepted when a frame was being
    // collected or when the byte starts one. Unlike Feed, this path does not add to bytesFed.
    const bool accepted = state_ == State::Collecting || byte == kFrameStartByte;
    Consume(std::span(&byte, 1));
    return accepted;
}

void FrameAssembler::Feed(std::span<const std::uint8_t> bytes) {
    counters_.bytesFed.fetch_add(bytes.size(), std::memory_order_relaxed);
    Consume(bytes);
}

void FrameAssembler::PumpFrameBytes(ByteQueue& queue) {
    const int count = queue.Count();
    if (count < 1) return;
    counters_.bytesFed.fetch_add(static_cast<std::uint64_t>(count), std::memory_order_relaxed);
    std::array<std::uint8_t, kPumpChunkBytes> chunk;
    // Bytes are gathered into a stack chunk so Consume sees contiguous runs: 10000 queued bytes go
    // in as 4096, 4096 and 1808.
    for (int taken = 0; taken < count;) {
        const int size = std::min(count - taken, kPumpChunkBytes);
        for (int i = 0; i < size; ++i) queue.Pop(chunk[static_cast<std::size_t>(i)]);
        Consume(std::span(chunk).first(static_cast<std::size_t>(size)));
        taken += size;
    }
    queue.Clear();
}

void FrameAssembler::Consume(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    // OnByte is called once per non-empty run, whatever its length.
    if (recorder_ != nullptr) recorder_->OnByte();
    while (!bytes.empty()) {
        if (state_ != State::Collecting) {
            // Verified frames wait in the queue, so a new frame may start while earlier ones are
            // undecoded. Everything up to the next start byte is dropped.
            const void* start = std::memchr(bytes.data(), kFrameStartByte, bytes.size());
            if (start == nullptr) return;
            bytes = bytes.subspan(
                static_cast<std::size_t>(static_cast<const std::uint8_t*>(start) - bytes.data()) + 1);
            BeginFrame();
        } else if (position_ < static_cast<int>(kFrameHeaderBytes)) {
            TakeHeaderByte(bytes.front());
            bytes = bytes.subspan(1);
        } else {
            bytes = bytes.subspan(TakeBodyBytes(bytes));
        }
    }
}

void FrameAssembler::BeginFrame() {
    state_ = State::Collecting;
    buffer_[0] = kFrameStartByte;
    position_ = 1;
    length_ = 0;
    declaredLength_.Publish(0);
}

void FrameAssembler::TakeHeaderByte(std::uint8_t byte) {
    buffer_[static_cast<std::size_t>(position_)] = byte;
    // At the fourth header byte both length bytes and their complements are in: 0x00 0x0A 0xFF
    // 0xF5 gives length 10. On a mismatch the state goes back to Idle, so the following bytes are
    // scanned for a new start byte.
    if (position_ == 4) {
        if (buffer_[1] == static_cast<std::uint8_t>(~buffer_[3]) &&
            buffer_[2] == static_cast<std::uint8_t>(~buffer_[4])) {
            length_ = buffer_[1] * 256 + buffer_[2];
            declaredLength_.Publish(length_);
        } else {
            Count(counters_.badLengthComplement);
            state_ = State::Idle;
        }
    }
    ++position_;
}

std::size_t FrameAssembler::TakeBodyBytes(std::span<const std::uint8_t> bytes) {
    // A declared length beyond the largest frame fills the buffer without reaching its end byte.
    const std::size_t end = EndPosition(length_);
    // A declared length of 3000 gives end 3007 but last 2047, so after 2048 bytes the frame ends
    // in Overflow instead of completing. A payload of exactly 2040 bytes ends at 2047 and
    // completes.
    const std::size_t last = std::min(end, kMaxFrameBytes - 1);
    const std::size_t position = static_cast<std::size_t>(position_);
    // Takes whatever remains up to and including last, or all of bytes when fewer are given.
    const std::size_t taken = std::min(last + 1 - position, bytes.size());
    std::memcpy(buffer_.data() + position, bytes.data(), taken);
    position_ = static_cast<int>(position + taken);
    // Still short of the last index, so the frame waits for more bytes.
    if (position + taken <= last) return taken;
    if (last == end) {
        // The recorder gets one more OnByte when a frame completes, before CompleteFrame reports
        // it.
        if (recorder_ != nullptr) recorder_->OnByte();
        CompleteFrame();
        state_ = State::Idle;
    } else {
        Count(counters_.overflows);
        // Consume treats Overflow like Idle and skips to the next start byte.
        position_ = 0;
        state_ = State::Overflow;
    }
    return taken;
}

void FrameAssembler::CompleteFrame() {
    // Once the limit of verified frames is reached, later frames are neither checked, counted,
    // queued nor recorded.
    if (counters_.framesVerified.load(std::memory_order_relaxed) >=
        frameLimit_.load(std::memory_order_relaxed))
        return;
    const std::size_t end = EndPosition(length_);
    if (buffer_[end] != kFrameEndByte) {
        Count(counters_.missingEndByte);
        return;
    }
    const std::uint16_t expected = static_cast<std::uint16_t>(buffer_[end - 2] * 256 + buffer_[end - 1]);
    // The length bytes, their complement and the payload.
    const std::uint16_t sum = static_cast<std::uint16_t>(SumOfBytes(std::span(buffer_).subspan(1, end - 3)));
    if (sum == expected) {
        Count(counters_.framesVerified);
        frames_.Push(std::span(buffer_).subspan(kFrameHeaderBytes, static_cast<std::size_t>(length_)));
    } else {
        Count(counters_.badChecksum);
    }
    // The frame is recorded whether or not the checksum matched, but not when the end byte was
    // missing.
    if (recorder_ != nullptr) recorder_->OnCompleteFrame(std::span(buffer_).first(end + 1));
}

}  // namespace nimbra
