// How closely the replay player keeps a recording's timing: about 10 s of 32 × 18 16-bit frames at
// 100 frames/s, recorded with jitter, played into an acquisition state. For every frame, the time it
// was decoded after the first frame is compared with its recorded time after the first frame (divided
// by the speed); the counters give the median, the 99th percentile and the largest difference in
// milliseconds. At × 1 the median should stay within 2 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "link/record_encoder.h"
#include "link/replay_player.h"
#include "tests/link/fake_replay_source.h"
#include "tests/support/wait_until.h"

namespace nimbra {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrames = 1000;
constexpr int kColumns = 32;
constexpr int kRows = 18;

// Notes when each frame was decoded: the decoder writes one configuration line per frame.
class DecodeTimes final : public ConsoleOutput {
  public:
    DecodeTimes() : times_(kFrames) {}
    void Console(std::string_view text) override {
        if (!text.starts_with("config > ")) return;
        const int frame = decoded_.fetch_add(1);
        if (frame < kFrames) times_[static_cast<std::size_t>(frame)] = Clock::now();
    }
    void Log(std::string_view) override {}
    int Decoded() const { return decoded_.load(); }
    const std::vector<Clock::time_point>& Times() const { return times_; }

  private:
    std::vector<Clock::time_point> times_;
    std::atomic<int> decoded_{0};
};

class EndOnly final : public ReplayPlayerView {
  public:
    void PlaybackEnded() override { ended = true; }
    void ReplaySought(const CellExtremes&) override {}
    std::atomic<bool> ended{false};
};

// A recording as a device at 100 frames/s gives it: each frame up to 3 ms early or late.
std::unique_ptr<testing::FakeReplaySource> JitteredRecording() {
    std::mt19937 random(21);
    std::uniform_int_distribution<int> jitter(-3000, 3000);
    std::vector<std::vector<std::uint8_t>> payloads;
    std::vector<std::uint64_t> times;
    std::vector<std::int32_t> samples(kColumns * kRows);
    for (int frame = 0; frame < kFrames; ++frame) {
        RecordEncoder encoder;
        if (frame == 0) encoder.Geometry(2, kColumns, kRows).ScreenSize(2, 800, 480);
        for (std::size_t cell = 0; cell < samples.size(); ++cell)
            samples[cell] =
                static_cast<std::int32_t>(1000 + (cell * 7 + static_cast<std::size_t>(frame)) % 50);
        const TouchPoint point{static_cast<std::int16_t>(frame % 800), 240, 0};
        payloads.push_back(encoder.RawArrayBlock(samples, 2).TouchReport(std::span(&point, 1), false).Take());
        times.push_back(frame == 0 ? 0 : static_cast<std::uint64_t>(frame * 10'000 + jitter(random)));
    }
    return std::make_unique<testing::FakeReplaySource>(std::move(payloads), std::move(times));
}

double Percentile(std::vector<double> values, double fraction) {
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

void PlayAtRecordedTiming(benchmark::State& state, ReplaySpeed speed) {
    const double divisor = speed == ReplaySpeed::Eight ? 8.0 : 1.0;
    std::vector<double> differences;
    for (auto _ : state) {
        RunFlags flags;
        SharedDeclaredLength declaredLength;
        AcquisitionState acquisition;
        acquisition.SetInitialValues();
        DecodeTimes decodeTimes;
        EndOnly view;
        ReplayPlayer player(flags, declaredLength, acquisition, decodeTimes, view);
        std::unique_ptr<testing::FakeReplaySource> source = JitteredRecording();
        std::vector<std::uint64_t> recorded(kFrames);
        for (int frame = 0; frame < kFrames; ++frame)
            recorded[static_cast<std::size_t>(frame)] = source->Microseconds(static_cast<std::size_t>(frame));
        player.SetSpeed(speed);
        player.Start(std::move(source));
        if (!testing::WaitUntil([&] { return view.ended.load(); }, std::chrono::seconds(60)) ||
            decodeTimes.Decoded() != kFrames) {
            state.SkipWithError("the recording did not play to its end");
            return;
        }
        const Clock::time_point first = decodeTimes.Times().front();
        for (std::size_t frame = 0; frame < recorded.size(); ++frame) {
            const double played =
                std::chrono::duration<double, std::milli>(decodeTimes.Times()[frame] - first).count();
            differences.push_back(std::abs(played - static_cast<double>(recorded[frame]) / 1000.0 / divisor));
        }
    }
    state.counters["median_ms"] = Percentile(differences, 0.5);
    state.counters["p99_ms"] = Percentile(differences, 0.99);
    state.counters["max_ms"] = *std::max_element(differences.begin(), differences.end());
}

BENCHMARK_CAPTURE(PlayAtRecordedTiming, times_1, ReplaySpeed::One)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(PlayAtRecordedTiming, times_8, ReplaySpeed::Eight)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace nimbra

BENCHMARK_MAIN();
