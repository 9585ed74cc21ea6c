/*
 * Runs the nimbra-cli binary as a child process against a simulated device and checks what monitor
 * prints, records and exits with. The UART tests check that the device's console lines go to
 * standard output and statistics to standard error. They also check that the recording and its
 * time index list the same frames, and that the JSON lines equal what decode --json reads back
 * from the recording. The bridge tests check the start, poll and switch-off command sequence, the
 * end of a run when the bridge falls silent, and the escaping of random bytes. Exit codes seen are
 * 0 for a run ended as asked, 2 for refused options, and 3 for a lost or silent device.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "link/frame_format.h"
#include "link/packet_file_reader.h"
#include "link/recording_index.h"
#include "tests/support/occurrences.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"
#include "tools/simulator/pseudo_terminal.h"
#include "tools/simulator/simulated_device.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;
using testing::Occurrences;
using testing::RunningProcess;
using testing::RunProcess;
using testing::WaitUntil;

// Under a loaded machine and a sanitizer a run may take long to get going; these waits end as soon as
// what they wait for has happened.
constexpr auto kRunWait = 30s;

class MonitorCommandTest : public ::testing::Test {
  protected:
    // Each test using the device must call this first, because device stays null until then and
    // DevicePath and Received read it.
    void StartDevice(sim::SimulatorProtocol protocol) {
        device = std::make_unique<sim::SimulatedDevice>(sim::SimulatorOptions{.protocol = protocol});
        std::string error;
        ASSERT_TRUE(device->Start(error)) << error;
    }
    // Counts exact matches among the commands the device has received so far. Each call takes a
    // fresh copy, so repeated calls inside WaitUntil see new commands.
    std::size_t Received(const std::string& command) const {
        const auto commands = device->ReceivedCommands();
        return static_cast<std::size_t>(std::count(commands.begin(), commands.end(), command));
    }

    testing::TempFolder folder;
    std::unique_ptr<sim::SimulatedDevice> device;
};

TEST_F(MonitorCommandTest, PrintsTheDecodersLinesRecordsAndCountsUntilInterrupted) {
    StartDevice(sim::SimulatorProtocol::Uart);
    const std::string file = (folder / "run.dat").string();
    // --stats puts the statistics on standard error after the run.
    RunningProcess monitor(NIMBRA_CLI_PATH, {"monitor", "--port", device->DevicePath(), "--baud", "500000",
                                             "--record", file, "--stats"});
    ASSERT_TRUE(monitor.Started());
    // Waiting for more than five console prompts ensures several frames were received before the
    // interrupt.
    ASSERT_TRUE(WaitUntil([&] { return Occurrences(monitor.Output(), "config > ") > 5; }, kRunWait))
        << monitor.Output();
    monitor.Signal(SIGINT);
    const auto result = monitor.Wait();
    EXPECT_EQ(result.exitCode, 0) << "an interrupt ends a clean run as asked: " << result.err;
    // A position of 0 shows that nothing of the program's own comes before the device's first line
    // on standard output.
    EXPECT_EQ(result.out.find("config > "), 0u)
        << "only the device's lines on standard output: " << result.out;
    EXPECT_NE(result.out.find("message> "), std::string::npos);
    // Standard error starts with the device's wait notice, which the program passes on,
    // immediately followed by the statistics.
    EXPECT_EQ(result.err.find(" Please wait !!\nframes: "), 0u) << result.err;
    EXPECT_NE(result.err.find("\ndropped frames: 0\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("\nframes per second: "), std::string::npos);

    PacketFileReader reader;
    ASSERT_TRUE(reader.Open(file));
    std::vector<std::uint64_t> frameStarts;
    std::uint64_t offset = 0;
    // Each frame's start offset is the running sum of payload sizes plus kFrameOverheadBytes per
    // frame. Every item must be a frame with a good checksum, so the offsets line up with what the
    // index records.
    for (auto item = reader.Next(); item.kind != PacketFileReader::ItemKind::End; item = reader.Next()) {
        ASSERT_EQ(item.kind, PacketFileReader::ItemKind::Frame);
        EXPECT_TRUE(item.checksumOk);
        frameStarts.push_back(offset);
        offset += item.payload.size() + kFrameOverheadBytes;
    }
    EXPECT_GT(frameStarts.size(), 5u);

    const RecordingIndex index = ReadRecordingIndex(file);
    ASSERT_TRUE(index.Usable()) << index.problem;
    std::vector<std::uint64_t> indexed;
    for (const RecordingIndexEntry& entry : index.entries) indexed.push_back(entry.offset);
    // The index must list the same offsets in the same order: one entry per frame, none missing
    // and none extra.
    EXPECT_EQ(indexed, frameStarts) << "the time index beside the recording has every frame";
}

std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Ten frames from the simulated device, as JSON lines on standard output and recorded beside: the lines
// carry the values the recording decodes to, in order, with receive times and the link's counts.
TEST_F(MonitorCommandTest, JsonWritesEveryFrameWithItsValuesTimeAndTheLinksCounts) {
    StartDevice(sim::SimulatorProtocol::Uart);
    const std::string file = (folder / "run.dat").string();
    const auto result =
        RunProcess(NIMBRA_CLI_PATH, {"monitor", "--port", device->DevicePath(), "--baud", "500000", "--json",
                                     "-", "--frames", "10", "--record", file});
    // --frames 10 ends the run by itself with exit code 0, so no interrupt is needed.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, " Please wait !!\n");
    const std::vector<nlohmann::json> lines = JsonLines(result.out);
    // The first frame introduces the stream (geometry, panel size, message) and carries no samples.
    ASSERT_EQ(lines.size(), 9u) << result.out;

    // decode reads the recording together with the index beside it, so its times come from that
    // index.
    const auto decoded = RunProcess(NIMBRA_CLI_PATH, {"decode", file, "--json"});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    const std::vector<nlohmann::json> fromFile = JsonLines(decoded.out);
    ASSERT_EQ(fromFile.size(), lines.size());
    std::uint64_t previousTime = 0;
    std::uint64_t previousFrames = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        SCOPED_TRACE(n);
        nlohmann::json line = lines[n];
        // The first frame makes no line, so line n belongs to frame n + 2.
        EXPECT_EQ(line["seq"], n + 2);
        const std::uint64_t time = line["time_us"];
        EXPECT_GE(time, previousTime);
        previousTime = time;
        const nlohmann::json& link = line["link"];
        // The link's frame count at the moment of writing is at least this frame's number and
        // never goes down between lines. With --frames 10 it never passes 10.
        EXPECT_GE(link["frames"], std::max<std::uint64_t>(previousFrames, n + 2));
        EXPECT_LE(link["frames"], 10u);
        EXPECT_GT(link["bytes"], 0u);
        EXPECT_EQ(link["bad_frames"], 0u);
        EXPECT_EQ(link["dropped_frames"], 0u);
        EXPECT_EQ(link["lost_bytes"], 0u);
        previousFrames = link["frames"];
        // Every line carries the simulator's window of 21 columns, and cells holds 13 rows.
        EXPECT_EQ(line["window_columns"], 21);
        EXPECT_EQ(line["cells"].size(), 13u);
        // The values are the recording's; the recording's times come from its own index.
        line.erase("link");
        line["time_us"] = fromFile[n]["time_us"];
        EXPECT_EQ(line, fromFile[n]);
    }
}

TEST_F(MonitorCommandTest, JsonToAFileLeavesTheConsoleLinesOnStandardOutput) {
    StartDevice(sim::SimulatorProtocol::Uart);
    const std::string file = (folder / "run.ndjson").string();
    const auto result = RunProcess(NIMBRA_CLI_PATH, {"monitor", "--port", device->DevicePath(), "--baud",
                                                     "500000", "--json", file, "--frames", "3"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Three frames give three console prompts but only two JSON lines, because the first frame
    // carries no samples.
    EXPECT_EQ(Occurrences(result.out, "config > "), 3u) << result.out;
    EXPECT_EQ(JsonLines(testing::ReadText(file)).size(), 2u);
}

TEST_F(MonitorCommandTest, EndsByItselfAfterTheDuration) {
    StartDevice(sim::SimulatorProtocol::Uart);
    // --duration takes seconds as a decimal, so 0.2 ends the run after a fifth of a second.
    const auto result = RunProcess(NIMBRA_CLI_PATH, {"monitor", "--port", device->DevicePath(), "--baud",
                                                     "500000", "--duration", "0.2"});
    // A loaded machine may give the device no time to send a frame in 0.2 s: that run ends by itself
    // too, saying so.
    if (result.exitCode == 3) {
        EXPECT_NE(result.err.find("no frame arrived"), std::string::npos) << result.err;
        return;
    }
    // The frames that arrived may all still wait for the decoder when the time is up.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The wait notice goes only to standard error, even when the run is cut short.
    EXPECT_EQ(result.out.find(" Please wait"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, " Please wait !!\n");
}

TEST_F(MonitorCommandTest, InBridgeModeStartsPollsAndSwitchesTheBridgeOff) {
    // The switch-off reply is expected twice at the start and twice at the end, four times in all.
    const std::string off = "$set_status,0006#OK";
    StartDevice(sim::SimulatorProtocol::Bridge);
    RunningProcess monitor(NIMBRA_CLI_PATH,
                           {"monitor", "--port", device->DevicePath(), "--protocol", "i2c10"});
    ASSERT_TRUE(monitor.Started());
    // Two poll replies show that the start sequence finished and polling is under way.
    ASSERT_TRUE(WaitUntil([&] { return Occurrences(monitor.Output(), "#QV\n") >= 2; }, kRunWait))
        << monitor.Output();
    monitor.Signal(SIGINT);
    const auto result = monitor.Wait();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.find(" START\n Varnix8200 Off\n Set Device\n Run Varnix8200\n$QV"), 0u)
        << result.out;
    EXPECT_EQ(result.err, " Please wait !!\n");
    // After the interrupt, the last reply is followed by the switch-off notice.
    EXPECT_TRUE(result.out.ends_with("#QV\n Varnix8200 Off\n")) << result.out;
    // Two at the start, two at the end; the device reads them a moment after they were written.
    ASSERT_TRUE(WaitUntil([&] { return Received(off) >= 4; }, kRunWait));
    // No command follows the switch-off, so the bridge is left off.
    EXPECT_EQ(device->ReceivedCommands().back(), off);
}

// The bound of --duration only keeps a monitor that never notices from running for ever.
TEST_F(MonitorCommandTest, ABridgeThatStopsAnsweringMidRunEndsItWithExitThree) {
    StartDevice(sim::SimulatorProtocol::Bridge);
    RunningProcess monitor(NIMBRA_CLI_PATH, {"monitor", "--port", device->DevicePath(), "--protocol", "i2c7",
                                             "--duration", "60", "--stats"});
    ASSERT_TRUE(monitor.Started());
    ASSERT_TRUE(WaitUntil([&] { return Occurrences(monitor.Output(), "\n$QV") >= 2; }, kRunWait))
        << monitor.Output();
    // A silent device stops answering the polls. The run must then end on its own long before the
    // 60 s bound.
    device->SetSilent(true);
    const auto result = monitor.Wait();
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_NE(
        result.err.find("nimbra-cli monitor: the bridge board stopped answering: no reply within 2 s; the "
                        "run was stopped\n"),
        std::string::npos)
        << result.err;
    // The last line is the switch-off's "#OK" reply and notice, with no empty line left by the
    // missing reply.
    EXPECT_TRUE(result.out.ends_with("#OK\n Varnix8200 Off\n"))
        << "switched off, no empty reply line: " << result.out;
    // The statistics are printed even when the run ends with exit code 3.
    EXPECT_NE(result.err.find("\nframes: "), std::string::npos) << "statistics printed: " << result.err;
}

// A device that sends noise instead of replies: in bridge mode every byte of it reaches the printed
// replies, since any '#' completes one.
TEST_F(MonitorCommandTest, InBridgeModeNoiseIsPrintedAsEscapedTextAndAnInterruptIsSuccess) {
    // A bare pseudo terminal stands in for the simulator here, so this thread plays the device on
    // its side.
    sim::PseudoTerminal terminal;
    std::string error;
    ASSERT_TRUE(terminal.Open(error)) << error;
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> noiseSent{0};
    // 500 bytes every 10 ms: a line at 500000 baud, kept full.
    std::thread noisyDevice([&] {
        // The fixed seed makes the noise the same in every run.
        std::mt19937 random(7);
        std::vector<std::uint8_t> noise(500);
        char commands[256];
        while (!stop) {
            pollfd commandsArrived{terminal.DeviceFd(), POLLIN, 0};
            // The 10 ms poll paces the noise and reads away any commands that monitor sent.
            if (::poll(&commandsArrived, 1, 10) > 0) {
                [[maybe_unused]] const ssize_t ignored =
                    ::read(terminal.DeviceFd(), commands, sizeof commands);
            }
            for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>(random());
            // A write may put fewer bytes or fail, so only the bytes actually written are counted.
            const ssize_t put = ::write(terminal.DeviceFd(), noise.data(), noise.size());
            if (put > 0) noiseSent += static_cast<std::size_t>(put);
        }
    });
    RunningProcess monitor(NIMBRA_CLI_PATH,
                           {"monitor", "--port", terminal.ProgramPath(), "--protocol", "i2c10", "--stats"});
    // Over 20000 printed bytes shows that noise reached the printed replies in bulk.
    const bool printedNoise = monitor.Started() && WaitUntil(
                                                       [&] {
                                                           const std::string out = monitor.Output();
                                                           return out.size() > 20000;
                                                       },
                                                       kRunWait);
    monitor.Signal(SIGINT);
    const auto result = monitor.Wait();
    // The thread is stopped and joined before the ASSERT below, because a return with the thread
    // still joinable would end the process.
    stop = true;
    noisyDevice.join();
    ASSERT_TRUE(printedNoise) << noiseSent << " bytes of noise sent, printed:\n" << result.out;

    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Looks for any byte outside printable ASCII other than a newline. Such bytes must appear as
    // \x escapes instead.
    const auto raw = std::find_if(result.out.begin(), result.out.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte != '\n' && (byte < 0x20 || byte >= 0x7F);
    });
    // The streamed message is built only when the check fails, so *raw is read only when raw
    // points into the output.
    EXPECT_TRUE(raw == result.out.end()) << "raw byte " << static_cast<int>(static_cast<unsigned char>(*raw))
                                         << " at " << (raw - result.out.begin()) << " of the output";
    EXPECT_NE(result.out.find("\\x"), std::string::npos);
    EXPECT_TRUE(result.out.ends_with(" Varnix8200 Off\n")) << result.out;
    EXPECT_NE(result.err.find("frames: "), std::string::npos) << result.err;
}

TEST_F(MonitorCommandTest, AnUnpluggedDeviceEndsItWithAMessage) {
    StartDevice(sim::SimulatorProtocol::Uart);
    RunningProcess monitor(NIMBRA_CLI_PATH, {"monitor", "--port", device->DevicePath()});
    ASSERT_TRUE(monitor.Started());
    // Waiting for a first command shows that monitor has opened the port before the device is
    // stopped.
    ASSERT_TRUE(WaitUntil([&] { return !device->ReceivedCommands().empty(); }, kRunWait));
    device->Stop();
    const auto result = monitor.Wait();
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_NE(result.err.find("was lost"), std::string::npos) << result.err;
}

TEST_F(MonitorCommandTest, RefusesWhatItCannotUse) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        const char* errorText;
    };
    const std::string missingFolderFile = (folder / "no" / "run.dat").string();
    // With a record file in a missing folder, monitor refuses with exit code 2 before it tries the
    // port "x". A port path that does not exist gets exit code 3 instead.
    const std::vector<Case> cases = {
        {"no port", {"monitor"}, 2, "--port is required"},
        {"unknown protocol", {"monitor", "--port", "x", "--protocol", "spi"}, 2, "uart, i2c10 or i2c7"},
        {"bad baud", {"monitor", "--port", "x", "--baud", "fast"}, 2, "--baud takes a whole number"},
        {"missing value", {"monitor", "--port"}, 2, "--port needs a value"},
        {"missing port",
         {"monitor", "--port", (folder / "ttyNONE").string(), "--duration", "1"},
         3,
         "The initialization of COM port was failed!!!"},
        {"record file cannot be made",
         {"monitor", "--port", "x", "--record", missingFolderFile},
         2,
         "cannot create"},
    };
    for (const Case& c : cases) {
        const auto result = RunProcess(NIMBRA_CLI_PATH, c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.errorText), std::string::npos) << c.name << ": " << result.err;
    }
}

}  // namespace
}  // namespace nimbra
