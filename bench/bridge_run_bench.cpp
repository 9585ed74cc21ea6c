// How promptly a bridge run ends and how fast it polls, through the real serial port against the
// simulated bridge board on a pseudo-terminal:
//   StopWhileAwaitingAReply  RUN (stop) and a second click while the worker waits for a reply that
//                            never comes, until the controller is idle (the bridge-off sequence
//                            itself takes 600 ms);
//   EndAfterTheBoardIsGone   the board's terminal closes mid-run (an unplugged adapter), until the
//                            failure is reported and the worker has ended; also for a UART run;
//   PollsPerSecond           polls of a board that answers as fast as its line allows, per second.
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

// Counts the bridge worker's reply lines (one per poll) and drops the rest.
class CountingOutput final : public ConsoleOutput {
  public:
    void Console(std::string_view) override {}
    void Log(std::string_view) override { ++logLines; }
    std::atomic<std::uint64_t> logLines{0};
};

bool Sent(const sim::SimulatedDevice& device, const std::string& command) {
    for (const std::string& received : device.ReceivedCommands())
        if (received == command) return true;
    return false;
}

using bench::WaitFor;
using Bench = bench::SimulatedRun<CountingOutput>;

void StopWhileAwaitingAReply(benchmark::State& state) {
    for (auto _ : state) {
        Bench bench(sim::SimulatorProtocol::Bridge);
        bench.device.SetSilent(true);
        bench.link.flags.protocolMode = static_cast<int>(Protocol::I2c7Bit);
        bench.controller.OnRun(bench.Port());
        if (!bench.started || !WaitFor([&] { return Sent(bench.device, "$SD,0092#O%"); })) {
            state.SkipWithError("the run did not start");
            return;
        }
        const Clock::time_point clicked = Clock::now();
        bench.controller.OnRun(bench.Port());
        bench.controller.OnRun(bench.Port());
        bench.controller.WaitUntilIdle();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - clicked).count());
        if (!bench.link.flags.IsStopped()) state.SkipWithError("the second click started a new run");
    }
}

void EndAfterTheBoardIsGone(benchmark::State& state) {
    const bool bridge = state.range(0) != 0;
    for (auto _ : state) {
        Bench bench(bridge ? sim::SimulatorProtocol::Bridge : sim::SimulatorProtocol::Uart);
        bench.link.flags.protocolMode = static_cast<int>(bridge ? Protocol::I2c10Bit : Protocol::Uart);
        bench.controller.OnRun(bench.Port());
        const bool running =
            bench.started && WaitFor([&] {
                return bridge ? bench.output.logLines >= 3 : bench.state.Snapshot().framesDecoded >= 3;
            });
        if (!running) {
            state.SkipWithError("the run did not start");
            return;
        }
        const Clock::time_point unplugged = Clock::now();
        bench.device.Stop();
        WaitFor([&] { return bench.view.errorShown.load(); });
        bench.controller.WaitUntilIdle();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - unplugged).count());
    }
}

void PollsPerSecond(benchmark::State& state) {
    const auto protocol = static_cast<Protocol>(state.range(0));
    for (auto _ : state) {
        Bench bench(sim::SimulatorProtocol::Bridge);
        bench.link.flags.protocolMode = static_cast<int>(protocol);
        bench.controller.OnRun(bench.Port());
        if (!bench.started || !WaitFor([&] { return bench.output.logLines >= 1; })) {
            state.SkipWithError("the run did not start");
            return;
        }
        const std::uint64_t before = bench.output.logLines;
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["polls_per_s"] = static_cast<double>(bench.output.logLines - before) / seconds;
        state.SetIterationTime(seconds);
        bench.controller.OnRun(bench.Port());
        bench.controller.WaitUntilIdle();
    }
}

BENCHMARK(StopWhileAwaitingAReply)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(EndAfterTheBoardIsGone)
    ->ArgName("bridge")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(PollsPerSecond)
    ->ArgName("protocol")
    ->Arg(static_cast<int>(Protocol::I2c10Bit))
    ->Arg(static_cast<int>(Protocol::I2c7Bit))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace nimbra

BENCHMARK_MAIN();
