// Bytes per second through the frame assembler and the decoder on one thread, for the frame mix a
// touch controller streams: 16-bit raw-array blocks of 21 x 13 and 32 x 18 cells and touch reports.
#include <benchmark/benchmark.h>

#include <random>

#include "link/acquisition_state.h"
#include "link/console_output.h"
#include "link/frame_assembler.h"
#include "link/frame_decoder.h"
#include "link/frame_format.h"
#include "link/record_encoder.h"

namespace nimbra {
namespace {

std::vector<std::uint8_t> RawBlockFrame(int columns, int rows, std::mt19937& random) {
    std::uniform_int_distribution<int> sample(-300, 3000);
    std::vector<std::int32_t> samples(static_cast<std::size_t>(columns * rows));
    for (std::int32_t& value : samples) value = sample(random);
    return EncodeFrame(RecordEncoder().Geometry(2, columns, rows).RawArrayBlock(samples, 2).Take());
}

std::vector<std::uint8_t> TouchFrame(std::mt19937& random) {
    std::uniform_int_distribution<int> count(0, 3), coordinate(0, 4000);
    std::vector<TouchPoint> points(static_cast<std::size_t>(count(random)));
    for (TouchPoint& point : points)
        point = {static_cast<std::int16_t>(coordinate(random)), static_cast<std::int16_t>(coordinate(random)),
                 static_cast<std::int16_t>(coordinate(random) / 40)};
    return EncodeFrame(RecordEncoder().TouchReport(points, points.size() % 2 == 0).Take());
}

// Two in five frames carry a 21 x 13 block, one in five a 32 x 18 block, two in five a touch report.
std::vector<std::uint8_t> FrameMix() {
    std::mt19937 random(7);
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 1000; ++i) {
        std::vector<std::uint8_t> frame;
        switch (i % 5) {
            case 0:
            case 2:
                frame = RawBlockFrame(21, 13, random);
                break;
            case 4:
                frame = RawBlockFrame(32, 18, random);
                break;
            default:
                frame = TouchFrame(random);
                break;
        }
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

void AssembleAndDecode(benchmark::State& run) {
    const std::vector<std::uint8_t> stream = FrameMix();
    FrameQueue frames;
    FrameAssembler assembler(frames);
    AcquisitionState state;
    state.SetInitialValues();
    ProcessConsoleOutput output;
    FrameDecoder decoder(state, output);
    constexpr std::size_t kReadBytes = 4000;  // what one serial read hands over at most
    for (auto _ : run) {
        for (std::size_t offset = 0; offset < stream.size(); offset += kReadBytes) {
            assembler.Feed(std::span(stream).subspan(offset, std::min(kReadBytes, stream.size() - offset)));
            while (decoder.DecodeFrame(frames, std::chrono::milliseconds(0))) {
            }
        }
    }
    if (frames.Dropped() != 0 || assembler.Counters().framesVerified == 0)
        run.SkipWithError("frames were lost");
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * stream.size()));
}
BENCHMARK(AssembleAndDecode)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nimbra

BENCHMARK_MAIN();
