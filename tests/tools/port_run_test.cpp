/*
 * Drives nimbra-cli monitor and noise as child processes against a missing port, a busy port, a
 * simulated device or a bare pseudo-terminal, then checks exit codes, stderr messages and what
 * happened to the recording file. Each test gets a temporary folder, and when it calls
 * StartDevice, a running simulator whose DevicePath the commands open. Waits poll the child's
 * output through WaitUntil and end as soon as the expected text appears, bounded by kRunWait.
 * Statistics printed on stderr are read back with NumberAfter.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "link/frame_format.h"
#include "tests/support/frames_in_file.h"
#include "tests/support/occurrences.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"
#include "tools/simulator/pseudo_terminal.h"
#include "tools/simulator/simulated_device.h"

// What monitor --record and noise --port share: how a run on a port treats its recording, and how it
// ends on a signal.
namespace nimbra {
namespace {

using namespace std::chrono_literals;
using testing::FramesIn;
using testing::Occurrences;
using testing::ReadBytes;
using testing::RunningProcess;
using testing::RunProcess;
using testing::WaitUntil;

// Under a loaded machine and a sanitizer a run may take long to get going; these waits end as soon as
// what they wait for has happened.
constexpr auto kRunWait = 30s;

// The number on the line "label: N" of the text; -1 when there is none.
long long NumberAfter(const std::string& text, const std::string& label) {
    // The leading newline anchors the label to the start of a line, so "frames" does not match
    // inside "recorded frames"; a label on the very first line of the text is therefore never
    // found.
    const auto at = text.find("\n" + label + ": ");
    if (at == std::string::npos) return -1;
    // The offset skips the newline, colon and space; for "\nframes: 42\n" with label "frames", 6 +
    // 3 lands on "42\n" and stoll stops at the newline, giving 42. Text with no digits there makes
    // stoll throw.
    return std::stoll(text.substr(at + label.size() + 3));
}

class PortRunTest : public ::testing::Test {
  protected:
    void StartDevice() {
        device = std::make_unique<sim::SimulatedDevice>(sim::SimulatorOptions{});
        std::string error;
        // A failed ASSERT in this helper returns only from StartDevice, not from the calling test.
        ASSERT_TRUE(device->Start(error)) << error;
    }

    testing::TempFolder folder;
    std::unique_ptr<sim::SimulatedDevice> device;
};

TEST_F(PortRunTest, APortThatDoesNotOpenLeavesAnExistingRecordingByteForByte) {
    StartDevice();
    // A second program on the same port finds it locked: a busy port.
    RunningProcess holder(NIMBRA_CLI_PATH, {"monitor", "--port", device->DevicePath()});
    ASSERT_TRUE(holder.Started());
    // Waiting for this text on the holder's stderr makes sure the holder has got that far before
    // any case tries the same port.
    ASSERT_TRUE(
        WaitUntil([&] { return holder.Errors().find(" Please wait !!") != std::string::npos; }, kRunWait))
        << holder.Errors();

    // recording is the file that must come through unchanged; for noise it is the prefix given to
    // --save with "-idle.dat" added, as idleFile builds it.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string recording;
        int exitCode;
        const char* reason;
    };
    const std::string missing = (folder / "ttyNOPE").string();
    const std::string busy = device->DevicePath();
    const std::string file = (folder / "kept.dat").string();
    const std::string prefix = (folder / "kept").string();
    const std::string idleFile = prefix + "-idle.dat";
    const std::vector<Case> cases = {
        {"monitor, no such port", {"monitor", "--port", missing, "--record", file}, file, 3, "No such file"},
        {"monitor, busy port", {"monitor", "--port", busy, "--record", file}, file, 3, "in use"},
        {"noise, no such port", {"noise", "--port", missing, "--save", prefix}, idleFile, 3, "No such file"},
        {"noise, busy port", {"noise", "--port", busy, "--save", prefix}, idleFile, 3, "in use"},
    };
    // Rewritten before every case, so each case starts from the same existing content and is
    // compared against it byte for byte afterwards.
    const std::vector<std::uint8_t> precious(207, 0xA5);
    for (const Case& c : cases) {
        testing::WriteBytes(c.recording, precious);
        const auto result = RunProcess(NIMBRA_CLI_PATH, c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.name << ": " << result.err;
        EXPECT_EQ(ReadBytes(c.recording), precious) << c.name;
        // Only monitor is expected to say that the old file was left, and the message must name
        // that file.
        if (c.arguments[0] == "monitor") {
            EXPECT_NE(result.err.find("no frame was recorded; '" + file + "' was left as it was"),
                      std::string::npos)
                << c.name << ": an old file is not taken for this run's recording: " << result.err;
        }
    }
    // The holder must still end normally on SIGTERM after the other runs were turned away.
    holder.Signal(SIGTERM);
    EXPECT_EQ(holder.Wait().exitCode, 0);
}

TEST_F(PortRunTest, ARecordingThatCannotBeMadeIsRefusedBeforeThePortIsOpened) {
    // A folder in the place of the file that noise --save taken would write, so that case meets a
    // folder.
    std::filesystem::create_directory(folder / "taken-idle.dat");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"monitor, no such folder",
         {"monitor", "--record", (folder / "none" / "run.dat").string()},
         "the folder '" + (folder / "none").string() + "' does not exist"},
        {"monitor, a folder", {"monitor", "--record", folder.Path().string()}, "it is a folder"},
        {"noise, a folder", {"noise", "--save", (folder / "taken").string()}, "it is a folder"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        // The port path does not exist, so any error about it would show the port had been tried;
        // a missing "COM port" text shows the recording was refused first.
        arguments.insert(arguments.end(), {"--port", (folder / "never-opened").string()});
        const auto result = RunProcess(NIMBRA_CLI_PATH, arguments);
        // Exit 2 here, while a port that fails to open gives 3 in the test above.
        EXPECT_EQ(result.exitCode, 2) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.name << ": " << result.err;
        EXPECT_EQ(result.err.find("COM port"), std::string::npos) << c.name << ": the port was opened";
    }
}

// /dev/full opens like any file and fails every write with "No space left on device".
TEST_F(PortRunTest, AFullDiskStopsTheRecordingWithExitTwoAndTheStatsCountNoFrameAsRecorded) {
    StartDevice();
    // The duration only bounds the run; the first failing write to /dev/full is expected to stop
    // it well before that.
    const auto result = RunProcess(NIMBRA_CLI_PATH, {"monitor", "--port", device->DevicePath(), "--record",
                                                     "/dev/full", "--stats", "--duration", "60"});
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(
        result.err.find("nimbra-cli monitor: Recording stopped: cannot write /dev/full: No space left on "
                        "device; the run was stopped\n"),
        std::string::npos)
        << result.err;
    // Frames did arrive from the device, yet none count as recorded, since every write failed.
    EXPECT_GT(NumberAfter(result.err, "frames"), 0) << result.err;
    EXPECT_EQ(NumberAfter(result.err, "recorded frames"), 0) << result.err;
}

// The check before the run found the folder; it is gone when the recorder creates the file.
TEST_F(PortRunTest, ARecordingThatCannotBeCreatedAtTheFirstFrameEndsTheRunWithTheReason) {
    // The test plays the device itself on this pseudo-terminal: it reads what the CLI sends and
    // writes frames back by hand.
    sim::PseudoTerminal terminal;
    std::string error;
    ASSERT_TRUE(terminal.Open(error)) << error;
    const std::filesystem::path recordings = folder / "recordings";
    std::filesystem::create_directory(recordings);
    RunningProcess monitor(NIMBRA_CLI_PATH, {"monitor", "--port", terminal.ProgramPath(), "--record",
                                             (recordings / "run.dat").string(), "--duration", "60"});
    ASSERT_TRUE(monitor.Started());
    std::string received;
    // poll with a zero timeout keeps each check from blocking; WaitUntil repeats it until an 'r'
    // has come in, which the failure message calls the run command.
    ASSERT_TRUE(WaitUntil(
        [&] {
            pollfd commands{terminal.DeviceFd(), POLLIN, 0};
            char buffer[64];
            if (::poll(&commands, 1, 0) > 0) {
                const ssize_t got = ::read(terminal.DeviceFd(), buffer, sizeof buffer);
                if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
            }
            return received.find('r') != std::string::npos;
        },
        kRunWait))
        << "the run command never came: " << monitor.Errors();
    std::error_code notRemoved;
    // remove on a folder succeeds only when it is empty, so success also proves the CLI had not
    // yet created run.dat inside it.
    ASSERT_TRUE(std::filesystem::remove(recordings, notRemoved))
        << "the recording was made early: " << notRemoved.message();
    // One encoded frame is enough to reach the point where the recorder creates its file, which
    // now fails.
    const std::vector<std::uint8_t> frame = EncodeFrame(std::vector<std::uint8_t>{0xA5, 1, 0, 0, 0});
    ASSERT_EQ(::write(terminal.DeviceFd(), frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));

    const auto result = monitor.Wait();
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(
        result.err.find("nimbra-cli monitor: cannot create '" + (recordings / "run.dat").string() +
                        "': the folder '" + recordings.string() + "' does not exist; the run was stopped"),
        std::string::npos)
        << result.err;
    // The CLI must not have recreated the missing folder.
    EXPECT_FALSE(std::filesystem::exists(recordings));
}

// A closed terminal or SSH session sends SIGHUP: the run ends as on SIGTERM or Ctrl-C.
TEST_F(PortRunTest, SighupEndsARunAsSigtermAndCtrlCDo) {
    StartDevice();
    struct Signal {
        const char* name;
        int number;
    };
    // The same run is repeated for each signal, and each one gets its own recording file named
    // after it.
    for (const Signal signal :
         {Signal{"SIGINT", SIGINT}, Signal{"SIGTERM", SIGTERM}, Signal{"SIGHUP", SIGHUP}}) {
        const std::filesystem::path file = folder / (std::string(signal.name) + ".dat");
        RunningProcess monitor(NIMBRA_CLI_PATH, {"monitor", "--port", device->DevicePath(), "--baud",
                                                 "500000", "--record", file.string(), "--stats"});
        ASSERT_TRUE(monitor.Started());
        // More than five "config > " lines on stdout show that frames are flowing, so the signal
        // reaches a run that is under way.
        ASSERT_TRUE(WaitUntil([&] { return Occurrences(monitor.Output(), "config > ") > 5; }, kRunWait))
            << signal.name << ": " << monitor.Errors();
        monitor.Signal(signal.number);
        const auto result = monitor.Wait();
        EXPECT_EQ(result.exitCode, 0) << signal.name << ": " << result.err;
        const long long recorded = NumberAfter(result.err, "recorded frames");
        EXPECT_GT(recorded, 0) << signal.name << ": " << result.err;
        // The count in the stats must equal the frames actually in the file, so every frame
        // counted was written out before exit.
        EXPECT_EQ(static_cast<long long>(FramesIn(file)), recorded)
            << signal.name << ": the file is complete";

        RunningProcess noise(NIMBRA_CLI_PATH, {"noise", "--port", device->DevicePath(), "--baud", "500000",
                                               "--duration", "60"});
        ASSERT_TRUE(noise.Started());
        // The signal is sent only after noise has printed "hands off", and the interrupted noise
        // run exits 2 with nothing measured, whereas monitor exits 0.
        ASSERT_TRUE(
            WaitUntil([&] { return noise.Errors().find("hands off") != std::string::npos; }, kRunWait))
            << signal.name;
        noise.Signal(signal.number);
        const auto noiseResult = noise.Wait();
        EXPECT_EQ(noiseResult.exitCode, 2) << signal.name << ": " << noiseResult.err;
        EXPECT_NE(noiseResult.err.find("nimbra-cli noise: interrupted; nothing measured"), std::string::npos)
            << signal.name << ": " << noiseResult.err;
    }
}

// nohup starts a run with SIGHUP ignored so that it outlives the terminal: it must stay ignored.
TEST_F(PortRunTest, ARunStartedWithNohupKeepsRunningOnSighup) {
    StartDevice();
    // nohup starts the CLI with SIGHUP ignored and replaces itself with it, so a signal sent to
    // this process reaches the CLI.
    RunningProcess monitor("/usr/bin/nohup", {NIMBRA_CLI_PATH, "monitor", "--port", device->DevicePath(),
                                              "--baud", "500000", "--stats"});
    ASSERT_TRUE(monitor.Started());
    ASSERT_TRUE(WaitUntil([&] { return Occurrences(monitor.Output(), "config > ") > 5; }, kRunWait))
        << monitor.Errors();
    monitor.Signal(SIGHUP);
    // Counted right after the hang-up; at least five more lines must follow, which proves the run
    // went on.
    const std::size_t linesAtHangUp = Occurrences(monitor.Output(), "config > ");
    EXPECT_TRUE(
        WaitUntil([&] { return Occurrences(monitor.Output(), "config > ") > linesAtHangUp + 5; }, kRunWait))
        << "the run ended on SIGHUP";
    // SIGTERM must still end the run normally with exit 0 and its stats, even though SIGHUP did
    // not.
    monitor.Signal(SIGTERM);
    const auto result = monitor.Wait();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("\nframes: "), std::string::npos) << result.err;
}

}  // namespace
}  // namespace nimbra
