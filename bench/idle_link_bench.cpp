// What the link costs while nothing happens, through the real serial port against the simulated
// device on a pseudo-terminal: the whole process's CPU time (the CPU column, per 100 ms iteration;
// cpu_ms_per_s per second of wall time) while
//   AfterTheDeviceIsGone  a run whose device was unplugged (its terminal closed) has ended: nothing
//                         may keep retrying the dead port; for a UART and a bridge run;
//   BeforeAnyRun          the same link and device before a run, for comparison.
// An idle link should stay near zero; a reader spinning on a dead port takes a whole core.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "bench/simulated_run.h"
#include "link/console_output.h"

namespace nimbra {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kIdleStep(100);

class QuietOutput final : public ConsoleOutput {
  public:
    void Console(std::string_view) override {}
    void Log(std::string_view) override {}
};

double ProcessCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

using bench::WaitFor;

// A UART or a bridge run's link, with the protocol set as the main window sets it.
struct Bench : bench::SimulatedRun<QuietOutput> {
    explicit Bench(bool bridge)
        : SimulatedRun(bridge ? sim::SimulatorProtocol::Bridge : sim::SimulatorProtocol::Uart) {
        link.flags.protocolMode = static_cast<int>(bridge ? Protocol::I2c10Bit : Protocol::Uart);
    }
};

void MeasureIdle(benchmark::State& state) {
    const double cpuBefore = ProcessCpuMs();
    const Clock::time_point before = Clock::now();
    for (auto _ : state) std::this_thread::sleep_for(kIdleStep);
    const double seconds = std::chrono::duration<double>(Clock::now() - before).count();
    state.counters["cpu_ms_per_s"] = (ProcessCpuMs() - cpuBefore) / seconds;
}

void AfterTheDeviceIsGone(benchmark::State& state) {
    Bench bench(state.range(0) != 0);
    bench.controller.OnRun(bench.Port());
    if (!bench.started || !WaitFor([&] { return bench.device.BytesSent() > 0; })) {
        state.SkipWithError("the run did not start");
        return;
    }
    bench.device.Stop();
    if (!WaitFor([&] { return bench.view.errorShown.load(); })) {
        state.SkipWithError("the lost device was not noticed");
        return;
    }
    bench.controller.WaitUntilIdle();
    MeasureIdle(state);
}

void BeforeAnyRun(benchmark::State& state) {
    Bench bench(state.range(0) != 0);
    if (!bench.started) {
        state.SkipWithError("the simulated device did not start");
        return;
    }
    MeasureIdle(state);
}

BENCHMARK(AfterTheDeviceIsGone)
    ->ArgName("bridge")
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BeforeAnyRun)
    ->ArgName("bridge")
    ->Arg(0)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
}  // namespace nimbra

BENCHMARK_MAIN();
