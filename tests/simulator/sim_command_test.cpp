/*
 * Tests the sim command at two levels. ParseSimArguments is checked directly for the values it
 * takes, its defaults and its refusals, and RunSim is checked for the usage exit code on bad
 * input. SimProcess spawns the standalone driver at NIMBRA_SIM_DRIVER_PATH with its standard
 * output on a pipe. A test can then read the first printed line, open the device path it names,
 * signal the process and collect its exit code. The end-to-end test depends on that order: read
 * the path, open and start streaming, signal, wait for the exit, then confirm the terminal hung
 * up.
 */
#include "tools/sim_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/simulator/device_stream_reader.h"
#include "tests/simulator/program_side.h"
#include "tests/support/wait_until.h"
#include "tools/exit_codes.h"

namespace nimbra::cli {
namespace {

// Turns the parser's variant result into the options or nothing, so a refused argument list reads
// as an empty optional without looking at the variant's other alternative.
std::optional<sim::SimulatorOptions> Parse(std::vector<std::string_view> arguments) {
    const auto parsed = ParseSimArguments(arguments);
    if (const auto* options = std::get_if<sim::SimulatorOptions>(&parsed)) return *options;
    return std::nullopt;
}

TEST(ParseSimArguments, TakesEveryOption) {
    const auto options = Parse({"--protocol", "bridge", "--rate", "250", "--columns", "16", "--rows", "9",
                                "--width", "1", "--3d", "--seed", "99", "--byte-rate", "50000"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->protocol, sim::SimulatorProtocol::Bridge);
    EXPECT_EQ(options->framesPerSecond, 250);
    EXPECT_EQ(options->columns, 16);
    EXPECT_EQ(options->rows, 9);
    EXPECT_EQ(options->sampleWidth, 1);
    EXPECT_TRUE(options->touch3D);
    EXPECT_EQ(options->seed, 99u);
    EXPECT_EQ(options->bytesPerSecond, 50000);
}

TEST(ParseSimArguments, TakesANoiseLevelAndARestingFingerOrNone) {
    // Without an "@" part the finger counts as already resting, so its landing time is zero.
    auto options = Parse({"--noise", "40", "--finger", "100,200"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->noiseAmplitude, 40);
    EXPECT_EQ(options->fingers, sim::FingerPlay::Fixed);
    EXPECT_EQ(options->fixedFinger.x, 100);
    EXPECT_EQ(options->fixedFinger.y, 200);
    EXPECT_EQ(options->fingerLands, std::chrono::nanoseconds(0));
    // The number after "@" is read as seconds: "2.5" becomes 2500 ms.
    options = Parse({"--finger", "300,40@2.5"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->fixedFinger.x, 300);
    EXPECT_EQ(options->fingerLands, std::chrono::milliseconds(2500));
    options = Parse({"--finger", "none"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->fingers, sim::FingerPlay::None);
    // With no --finger at all, fingers follow the gesture script.
    EXPECT_EQ(Parse({})->fingers, sim::FingerPlay::Script);
}

TEST(ParseSimArguments, TakesANoisyNodeByRowColumnAndNoise) {
    // Four columns by three rows, so row 2 and column 3 is the last cell and still in range.
    const auto options = Parse({"--columns", "4", "--rows", "3", "--noisy-node", "2,3,40"});
    ASSERT_TRUE(options);
    ASSERT_TRUE(options->noisyNode);
    EXPECT_EQ(options->noisyNode->row, 2);
    EXPECT_EQ(options->noisyNode->column, 3);
    EXPECT_EQ(options->noisyNode->amplitude, 40);
    EXPECT_FALSE(Parse({})->noisyNode);
}

TEST(ParseSimArguments, WithoutOptionsGivesTheDefaultDevice) {
    const auto options = Parse({});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->protocol, sim::SimulatorProtocol::Uart);
    EXPECT_EQ(options->framesPerSecond, 100);
    EXPECT_EQ(options->columns, 21);
    EXPECT_EQ(options->rows, 13);
    EXPECT_EQ(options->sampleWidth, 2);
    EXPECT_FALSE(options->touch3D);
}

TEST(ParseSimArguments, RefusesWhatItCannotUse) {
    // Among these, "--rows 300" is out of range alone, while 200 columns and 200 rows are refused
    // together. A noise of 120 is refused at width 1 and "13,0,5" names row 13 of the default 13
    // rows. "0,4,5" names column 4 when only four columns exist.
    const std::vector<std::vector<std::string_view>> cases = {
        {"--protocol", "i2c"},
        {"--rate"},
        {"--rate", "fast"},
        {"--rate", "0"},
        {"--rate", "10x"},
        {"--columns", "-1"},
        {"--width", "3"},
        {"--rows", "300"},
        {"--seed", "-4"},
        {"--byte-rate", "1e5"},
        {"--verbose"},
        {"uart"},
        {"--columns", "200", "--rows", "200"},
        {"--noise", "-1"},
        {"--width", "1", "--noise", "120"},
        {"--finger", "100"},
        {"--finger", "1,2,3"},
        {"--finger", "800,10"},
        {"--finger", "-5,10"},
        {"--finger", "10,99999999999"},
        {"--finger", "10,"},
        {"--finger", "10,20@"},
        {"--finger", "10,20@-1"},
        {"--finger", "10,20@1e300"},
        {"--finger", "10,20@1s"},
        {"--noisy-node", "1,2"},
        {"--noisy-node", "1,2,"},
        {"--noisy-node", "1,2,3,"},
        {"--noisy-node", "1,2,3,4"},
        {"--noisy-node", "1;2;3"},
        {"--noisy-node", "a,2,3"},
        {"--noisy-node", "-1,2,3"},
        {"--noisy-node", "1,-2,3"},
        {"--noisy-node", "1,2,-3"},
        {"--noisy-node", "13,0,5"},
        {"--columns", "4", "--noisy-node", "0,4,5"},
        {"--width", "1", "--noisy-node", "0,0,120"},
    };
    // The first argument is streamed so a failing case can be told apart from the others.
    for (const auto& arguments : cases) EXPECT_FALSE(Parse(arguments)) << arguments.front();
}

// An unsupported width makes RunSim return the usage code directly, without starting a device.
TEST(RunSim, BadArgumentsEndWithTheUsageExitCodeWithoutStartingADevice) {
    const std::vector<std::string_view> arguments = {"--width", "4"};
    EXPECT_EQ(RunSim(arguments), kExitUsage);
}

// The sim command running as a process of its own, with its standard output on a pipe.
class SimProcess {
  public:
    // The pipe is created close-on-exec so the child does not inherit either end, but dup2 onto
    // standard output gives the child a descriptor without that flag. On a pipe or spawn failure
    // pid_ stays or becomes -1 and Started reports false.
    explicit SimProcess(std::vector<std::string> arguments) {
        int out[2] = {-1, -1};
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // argv[0] doubles as the program path that posix_spawn runs.
        arguments.insert(arguments.begin(), NIMBRA_SIM_DRIVER_PATH);
        std::vector<char*> argv;
        // argv points into the strings held by arguments, which stay alive until posix_spawn has
        // returned.
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
    }
    // A child not yet reaped by Exit is killed and waited for, so no process or zombie outlives
    // the test.
    ~SimProcess() {
        if (pid_ > 0 && !exitCode_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }

    bool Started() const { return pid_ > 0; }
    // The first line the process prints; none when it prints none in time.
    std::optional<std::string> FirstLine() {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + sim::testing::kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd readable{out_, POLLIN, 0};
            if (::poll(&readable, 1, 100) <= 0) continue;
            char c = 0;
            if (::read(out_, &c, 1) != 1) return std::nullopt;
            if (c == '\n') return line;
            line += c;
        }
        return std::nullopt;
    }
    void Signal(int signal) { ::kill(pid_, signal); }
    // The exit code once the process has ended by itself; none when it did not end in time.
    std::optional<int> Exit() {
        int status = 0;
        const bool ended =
            nimbra::testing::WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
        if (!ended) return std::nullopt;
        // A child ended by a signal reports 128 plus the signal number, as shells do: SIGKILL (9)
        // gives 137.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exitCode_;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    // Set only after waitpid has reaped the child.
    std::optional<int> exitCode_;
};

// The path must be a pseudo-terminal. Three frames after "r" prove the device streams before the
// signal, and each signal must give a normal exit and a hang-up on the program's side.
TEST(SimCommand, PrintsTheDevicePathRunsUntilASignalAndThenHangsUp) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        SimProcess process({"--rate", "500", "--width", "1"});
        ASSERT_TRUE(process.Started());
        const std::optional<std::string> path = process.FirstLine();
        ASSERT_TRUE(path);
        EXPECT_TRUE(path->starts_with("/dev/pts/")) << *path;

        sim::testing::ProgramSide side(*path);
        ASSERT_TRUE(side.IsOpen());
        ASSERT_TRUE(side.Send("r"));
        sim::testing::DeviceStreamReader reader(side);
        ASSERT_TRUE(reader.ReadFrames(3));

        process.Signal(signal);
        EXPECT_EQ(process.Exit(), kExitOk);
        // This callback accepts no chunk, so ReadUntil ends only when the line hangs up or time
        // runs out.
        const auto ignore = [](std::span<const std::uint8_t>) { return false; };
        EXPECT_EQ(side.ReadUntil(ignore), sim::testing::ProgramSide::ReadEnd::HungUp);
    }
}

TEST(SimCommand, BadArgumentsEndTheProcessWithTheUsageCode) {
    SimProcess process({"--protocol", "spi"});
    ASSERT_TRUE(process.Started());
    // The child prints nothing before exiting, so FirstLine ends on end-of-file.
    EXPECT_EQ(process.FirstLine(), std::nullopt);
    EXPECT_EQ(process.Exit(), kExitUsage);
}

}  // namespace
}  // namespace nimbra::cli
