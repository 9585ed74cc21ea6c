// The per-node noise report over a ten-minute recording at the line rate: 25 000 frames of 32 x 18
// 16-bit samples, fed from memory (the statistics alone) and from a packet file through the decoder
// (what nimbra-cli noise does). The statistics keep a few numbers per node, so memory does not grow
// with the number of frames; the peak resident size is reported to show it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "link/frame_format.h"
#include "link/record_encoder.h"
#include "tools/noise/array_frame_source.h"
#include "tools/noise/node_noise.h"
#include "tools/noise/noise_report.h"
#include "tools/noise/noise_text.h"

namespace nimbra::noise {
namespace {

constexpr int kColumns = 32;
constexpr int kRows = 18;
// Frames repeat from this pool of 256, so a run of 25 000 frames uses each one about 98 times
// without holding 25 000 frames in memory.
constexpr int kDistinctFrames = 256;

const ArrayGeometry kGeometry{2, kColumns, kRows, 0, 0, kColumns, kRows};

// A baseline around 2000 with a few counts of noise on every node.
std::vector<std::vector<std::int32_t>> NoisyFrames() {
    // The fixed seed gives every run the same frames, so timings can be compared between runs.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> noise(-6, 6);
    std::vector<std::vector<std::int32_t>> frames(kDistinctFrames);
    for (auto& cells : frames) {
        cells.resize(kColumns * kRows);
        // Each node's level is 2000 plus node % 97, so node 100 sits at 2003 before the noise adds
        // between -6 and +6.
        for (std::size_t node = 0; node < cells.size(); ++node)
            cells[node] = 2000 + static_cast<std::int32_t>(node % 97) + noise(random);
    }
    return frames;
}

double PeakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives megabytes; it is the peak of
    // the whole process, so it includes benchmarks that ran earlier.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void ReportFromMemory(benchmark::State& run) {
    const auto frames = NoisyFrames();
    const auto count = static_cast<std::size_t>(run.range(0));
    for (auto _ : run) {
        // The statistics are made fresh in each iteration, so the timed work is the whole
        // accumulation of count frames rather than an addition to the previous iteration's.
        NodeNoise statistics;
        for (std::size_t frame = 0; frame < count; ++frame)
            statistics.Add(kGeometry, frames[frame % frames.size()]);
        const NoiseReport report = BuildNoiseReport(statistics, nullptr);
        // Both the table and the CSV are built, and kept from being optimised away.
        benchmark::DoNotOptimize(NoiseTable(report));
        benchmark::DoNotOptimize(NoiseCsv(report));
    }
    run.counters["frames"] = static_cast<double>(count);
    run.counters["peak_rss_MB"] = PeakResidentMegabytes();
}
BENCHMARK(ReportFromMemory)->Arg(2500)->Arg(25000)->Unit(benchmark::kMillisecond);

// Writes count encoded frames to a temporary file when constructed and removes it when destroyed.
class PacketFile {
  public:
    explicit PacketFile(std::size_t count)
        : path_(std::filesystem::temp_directory_path() /
                ("nimbra-noise-bench-" + std::to_string(::getpid()) + "-" + std::to_string(count) + ".dat")) {
        const auto frames = NoisyFrames();
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        // If the file cannot be opened, nothing is written; the benchmark then stops with an error
        // when it fails to open the file.
        for (std::size_t frame = 0; file && frame < count; ++frame) {
            const auto bytes = EncodeFrame(RecordEncoder()
                                               .Geometry(2, kColumns, kRows)
                                               .RawArrayBlock(frames[frame % frames.size()], 2)
                                               .Take());
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        }
        if (file) std::fclose(file);
    }
    ~PacketFile() { std::filesystem::remove(path_); }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

void ReportFromPacketFile(benchmark::State& run) {
    const auto count = static_cast<std::size_t>(run.range(0));
    // The file is built before the timed loop, so writing it is not measured.
    const PacketFile file(count);
    for (auto _ : run) {
        ArrayFrameSource source;
        if (!source.Open(file.Path())) {
            run.SkipWithError("cannot open the packet file");
            return;
        }
        NodeNoise statistics;
        while (const SourceFrame* frame = source.Next()) statistics.Add(frame->geometry, frame->cells);
        // A decoder that dropped frames would look faster, so a short count is reported as an
        // error instead of a timing.
        if (statistics.FramesUsed() != count) {
            run.SkipWithError("frames went missing");
            return;
        }
        const NoiseReport report = BuildNoiseReport(statistics, nullptr);
        benchmark::DoNotOptimize(NoiseTable(report));
        benchmark::DoNotOptimize(NoiseCsv(report));
    }
    run.counters["frames"] = static_cast<double>(count);
    // File size is in decimal megabytes (1e6), unlike the peak resident size, which is computed
    // with 1024.
    run.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file.Path())) / 1e6;
    run.counters["peak_rss_MB"] = PeakResidentMegabytes();
}
BENCHMARK(ReportFromPacketFile)->Arg(2500)->Arg(25000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nimbra::noise

BENCHMARK_MAIN();
