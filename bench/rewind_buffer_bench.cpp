// What keeping a live run's frames for rewinding costs: the time the decoding thread spends per frame,
// and the memory a minute of frames takes, as the buffer states it and as the heap measures it.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <random>

#include "link/acquisition_state.h"
#include "link/frame_format.h"
#include "link/record_encoder.h"
#include "link/rewind_buffer.h"

namespace nimbra {
namespace {

using Clock = RewindBuffer::Clock;

// A 32 x 18 block of 16-bit samples and a one-finger touch report: 1164 bytes.
std::vector<std::uint8_t> ArrayFramePayload() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> sample(-300, 3000);
    std::vector<std::int32_t> samples(32 * 18);
    for (std::int32_t& value : samples) value = sample(random);
    const TouchPoint finger{120, 340, 0};
    return RecordEncoder().RawArrayBlock(samples, 2).TouchReport(std::span(&finger, 1), false).Take();
}

std::vector<std::uint8_t> LargestPayload() {
    return std::vector<std::uint8_t>(kMaxPayloadBytes, 0x5A);
}

// At 500 000 baud (ten bits a byte) the largest frames come 50 000 / 2048 times a second.
constexpr double kLargestFramesPerSecond = 500'000.0 / 10 / kMaxFrameBytes;

double Megabytes(std::size_t bytes) {
    return static_cast<double>(bytes) / (1 << 20);
}

// The decoding thread's cost of keeping one frame, blocks' state copies and old blocks' release
// included, at the default limits in the steady state (the buffer full to its span).
void KeepFrame(benchmark::State& run, const std::vector<std::uint8_t>& payload, double framesPerSecond) {
    AcquisitionState state;
    state.SetInitialValues();
    RewindBuffer buffer;
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / framesPerSecond));
    Clock::time_point arrived;
    const auto keepSeconds = [&](double seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * framesPerSecond); ++frame) {
            buffer.Keep(payload, arrived, state);
            arrived += interval;
        }
    };
    keepSeconds(kDefaultRewindSpan.count() + 2);
    for (auto _ : run) {
        buffer.Keep(payload, arrived, state);
        arrived += interval;
    }
    run.counters["payload_bytes"] = static_cast<double>(payload.size());
    run.counters["kept_MB"] = Megabytes(buffer.Bytes());
}
BENCHMARK_CAPTURE(KeepFrame, array_32x18_16bit_42fps, ArrayFramePayload(), 42.0);
BENCHMARK_CAPTURE(KeepFrame, largest_at_500000_baud, LargestPayload(), kLargestFramesPerSecond);

// Sixty seconds (and a few more, so that blocks have been dropped) of frames at a frame rate: what
// the buffer states, and the heap it took.
void MinuteOfFrames(benchmark::State& run, const std::vector<std::uint8_t>& payload, double framesPerSecond) {
    AcquisitionState state;
    state.SetInitialValues();
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / framesPerSecond));
    for (auto _ : run) {
        const std::size_t heapBefore = ::mallinfo2().uordblks;
        RewindBuffer buffer;
        Clock::time_point arrived;
        const int frames = static_cast<int>((kDefaultRewindSpan.count() + 5) * framesPerSecond);
        for (int frame = 0; frame < frames; ++frame) {
            buffer.Keep(payload, arrived, state);
            arrived += interval;
        }
        const std::size_t heapAfter = ::mallinfo2().uordblks;
        run.counters["frames_kept"] = static_cast<double>(buffer.FrameCount());
        run.counters["span_s"] = std::chrono::duration<double>(buffer.Span()).count();
        run.counters["stated_MB"] = Megabytes(buffer.Bytes());
        run.counters["heap_MB"] = Megabytes(heapAfter - heapBefore);
        run.counters["payload_MB"] = Megabytes(buffer.FrameCount() * payload.size());
    }
}
BENCHMARK_CAPTURE(MinuteOfFrames, array_32x18_16bit_42fps, ArrayFramePayload(), 42.0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MinuteOfFrames, largest_at_500000_baud, LargestPayload(), kLargestFramesPerSecond)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nimbra
BENCHMARK_MAIN();
