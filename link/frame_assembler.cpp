#include "link/frame_assembler.h"

namespace nimbra {

namespace {
void Count(std::atomic<std::uint64_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

FrameAssembler::FrameAssembler(FrameQueue& frames, FrameRecorder* recorder,
                               SharedDeclaredLength* declaredLength)
    : frames_(frames),
      recorder_(recorder),
      declaredLength_(declaredLength != nullptr ? *declaredLength : ownDeclaredLength_) {}

bool FrameAssembler::FeedFrameByte(std::uint8_t byte) {
    if (recorder_ != nullptr) recorder_->OnByte();
    // Verified frames wait in the queue, so a new frame may start while earlier ones are undecoded.
    if (state_ != State::Collecting && byte == kFrameStartByte) {
        state_ = State::Collecting;
        buffer_[0] = byte;
        position_ = 1;
        length_ = 0;
        declaredLength_.Publish(0);
        runningSum_ = 0;
        return true;
    }
    if (state_ != State::Collecting) return false;

    buffer_[position_] = byte;
    runningSum_ = static_cast<std::uint16_t>(runningSum_ + byte);
    if (position_ == 4) {
        if (buffer_[1] == static_cast<std::uint8_t>(~buffer_[3]) &&
            buffer_[2] == static_cast<std::uint8_t>(~buffer_[4])) {
            length_ = buffer_[1] * 256 + buffer_[2];
            declaredLength_.Publish(length_);
        } else {
            Count(counters_.badLengthComplement);
            state_ = State::Idle;
        }
    } else if (position_ >= 5 && position_ >= length_ + 7) {
        CompleteFrame(byte);
        state_ = State::Idle;
    }
    if (++position_ == static_cast<int>(kMaxFrameBytes)) {
        position_ = 0;
        if (state_ == State::Collecting) Count(counters_.overflows);
        state_ = State::Overflow;
    }
    return true;
}

void FrameAssembler::CompleteFrame(std::uint8_t endByte) {
    if (counters_.framesVerified.load(std::memory_order_relaxed) >=
        frameLimit_.load(std::memory_order_relaxed))
        return;
    if (endByte != kFrameEndByte) {
        Count(counters_.missingEndByte);
        return;
    }
    const std::uint8_t checksumHigh = buffer_[position_ - 2];
    const std::uint8_t checksumLow = buffer_[position_ - 1];
    const std::uint16_t expected = static_cast<std::uint16_t>(checksumHigh * 256 + checksumLow);
    const std::uint16_t sum =
        static_cast<std::uint16_t>(runningSum_ - (checksumHigh + checksumLow + endByte));
    if (sum == expected) {
        Count(counters_.framesVerified);
        frames_.Push(std::span(buffer_).subspan(kFrameHeaderBytes, static_cast<std::size_t>(length_)));
    } else {
        Count(counters_.badChecksum);
    }
    if (recorder_ != nullptr) recorder_->OnCompleteFrame(std::span(buffer_).first(position_ + 1));
}

void FrameAssembler::Feed(std::span<const std::uint8_t> bytes) {
    counters_.bytesFed.fetch_add(bytes.size(), std::memory_order_relaxed);
    for (std::uint8_t byte : bytes) FeedFrameByte(byte);
}

void FrameAssembler::PumpFrameBytes(ByteQueue& queue) {
    const int count = queue.Count();
    if (count < 1) return;
    counters_.bytesFed.fetch_add(static_cast<std::uint64_t>(count), std::memory_order_relaxed);
    std::uint8_t byte = 0;
    for (int i = 0; i < count; ++i) {
        queue.Pop(byte);
        FeedFrameByte(byte);
    }
    queue.Clear();
}

}  // namespace nimbra
