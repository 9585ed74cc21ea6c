#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "link/byte_queue.h"
#include "link/frame_format.h"
#include "link/frame_queue.h"
#include "link/frame_recorder.h"
#include "link/shared_declared_length.h"

namespace nimbra {

// What the assembler saw, for the link health display and the command-line statistics.
struct FramingCounters {
    std::atomic<std::uint64_t> bytesFed{0};
    std::atomic<std::uint64_t> framesVerified{0};
    std::atomic<std::uint64_t> badChecksum{0};
    std::atomic<std::uint64_t> missingEndByte{0};
    std::atomic<std::uint64_t> badLengthComplement{0};
    std::atomic<std::uint64_t> overflows{0};

    // Frames that started but were not handed over, whatever was wrong with them.
    std::uint64_t BadFrames() const { return badChecksum + missingEndByte + badLengthComplement + overflows; }
};

// Collects device frames byte by byte, verifies their length complement, checksum and end byte, and
// hands verified payloads to the frame queue. Fed by one thread at a time (the serial reader).
class FrameAssembler {
  public:
    // The declared length goes to declaredLength when given (the device link's, shared with playback),
    // else to the assembler's own.
    explicit FrameAssembler(FrameQueue& frames, FrameRecorder* recorder = nullptr,
                            SharedDeclaredLength* declaredLength = nullptr);
    FrameAssembler(const FrameAssembler&) = delete;
    FrameAssembler& operator=(const FrameAssembler&) = delete;

    // Advances by one byte; false when the byte was dropped because no frame was being collected.
    bool FeedFrameByte(std::uint8_t byte);
    void Feed(std::span<const std::uint8_t> bytes);
    // Feeds every queued byte, then leaves the queue empty.
    void PumpFrameBytes(ByteQueue& queue);

    // Payload length declared by the frame being collected (0 until its length bytes were checked);
    // readable from any thread.
    std::int32_t DeclaredLength() const { return declaredLength_.Get(); }
    const FramingCounters& Counters() const { return counters_; }
    // Frames after this many verified ones are neither verified, queued nor recorded, so that a run
    // asked for N frames prints and records exactly N. Set before the bytes come.
    void StopAfterFrames(std::uint64_t count) { frameLimit_.store(count, std::memory_order_relaxed); }

  private:
    enum class State { Idle, Collecting, Overflow };

    // Advances over bytes as FeedFrameByte would over each of them, a run of bytes at a time.
    void Consume(std::span<const std::uint8_t> bytes);
    void BeginFrame();
    void TakeHeaderByte(std::uint8_t byte);
    // Takes the next bytes of the payload, checksum and end byte; returns how many it took.
    std::size_t TakeBodyBytes(std::span<const std::uint8_t> bytes);
    void CompleteFrame();

    FrameQueue& frames_;
    FrameRecorder* recorder_;
    std::array<std::uint8_t, kMaxFrameBytes> buffer_{};
    int position_ = 0;
    SharedDeclaredLength ownDeclaredLength_;
    SharedDeclaredLength& declaredLength_;
    std::int32_t length_ = 0;  // the feeding thread's copy of the declared length
    State state_ = State::Idle;
    FramingCounters counters_;
    std::atomic<std::uint64_t> frameLimit_{UINT64_MAX};
};

}  // namespace nimbra
