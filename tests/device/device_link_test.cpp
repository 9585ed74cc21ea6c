/*
 * Exercises the device link end to end, against a simulated device reached through a real serial
 * port. Each test starts the simulator, drives runs through RunController as the window does, and
 * checks the shared AcquisitionState, the commands the device received, the console and log text
 * and the view's state changes. The backend wraps the Qt serial backend so that the tests can
 * count port opens and failed reads and keep every byte read, which lets a recording be compared
 * with the wire. The later tests replay recordings and frozen rewind buffers through a separate
 * decoder and compare the state they rebuild with the live state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <mutex>

#include "app/main_window_logic.h"
#include "link/device_link.h"
#include "link/packet_file_reader.h"
#include "link/qt_serial_port.h"
#include "link/recording_source.h"
#include "link/replay_player.h"
#include "link/rewind_buffer.h"
#include "link/run_controller.h"
#include "tests/link/recording_output.h"
#include "tests/link/recording_run_view.h"
#include "tests/support/protocol_test_name.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"
#include "tools/simulator/simulated_device.h"
#include "tools/simulator/uart_frame_payloads.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;
using testing::WaitUntil;

// Keeps every byte read from the real port, to compare a recording with what the device sent.
class TappedPort final : public SerialPort {
  public:
    // The tap, its mutex and the counter belong to the TappingBackend that made this port, and
    // that backend must outlive it.
    TappedPort(std::unique_ptr<SerialPort> port, std::vector<std::uint8_t>& tap, std::mutex& tapMutex,
               std::atomic<int>& failedReads)
        : port_(std::move(port)), tap_(tap), tapMutex_(tapMutex), failedReads_(failedReads) {}
    PortReadResult Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
        PortReadResult result = port_->Read(buffer, timeout);
        if (result.failed) ++failedReads_;
        // Reads may happen on a thread other than the caller of BytesRead, so appends happen under
        // the lock; only the result.bytes bytes actually read are kept.
        std::lock_guard lock(tapMutex_);
        tap_.insert(tap_.end(), buffer.begin(), buffer.begin() + static_cast<long>(result.bytes));
        return result;
    }
    std::size_t Write(std::span<const std::uint8_t> bytes) override { return port_->Write(bytes); }
    void Interrupt() override { port_->Interrupt(); }

  private:
    std::unique_ptr<SerialPort> port_;
    std::vector<std::uint8_t>& tap_;
    std::mutex& tapMutex_;
    std::atomic<int>& failedReads_;
};

// The real serial port, counting its opens (to tell whether a run used the port that was already open)
// and its failed reads, and keeping what was read.
class TappingBackend final : public SerialPortBackend {
  public:
    // Every attempt is counted, even a failed one; when the real open fails, null is returned with
    // the error the real backend wrote.
    std::unique_ptr<SerialPort> Open(const std::string& name, int baud, std::string& error) override {
        ++opens;
        std::unique_ptr<SerialPort> port = real_.Open(name, baud, error);
        if (!port) return nullptr;
        return std::make_unique<TappedPort>(std::move(port), tap_, tapMutex_, failedReads);
    }
    std::unique_ptr<LinkThread> StartThread(std::function<void()> body) override {
        return real_.StartThread(std::move(body));
    }
    // Returns a copy taken under the lock, so the test gets a consistent prefix while reads may
    // still be appending.
    std::vector<std::uint8_t> BytesRead() const {
        std::lock_guard lock(tapMutex_);
        return tap_;
    }
    // Atomic because the test reads these while the link may still be opening or reading the port.
    std::atomic<int> opens{0};
    std::atomic<int> failedReads{0};

  private:
    QtSerialPortBackend real_;
    mutable std::mutex tapMutex_;
    std::vector<std::uint8_t> tap_;
};

class DeviceLinkTest : public ::testing::Test {
  protected:
    // Puts the state in its initial values before any run or snapshot.
    DeviceLinkTest() { state.SetInitialValues(); }
    // The simulated device is stopped first, in the body, before the members are destroyed in the
    // reverse order of their declaration: controller first and backend last.
    ~DeviceLinkTest() override { device.reset(); }

    void StartDevice(sim::SimulatorOptions options) {
        device = std::make_unique<sim::SimulatedDevice>(options);
        std::string error;
        ASSERT_TRUE(device->Start(error)) << error;
    }
    void StartRun(Protocol protocol = Protocol::Uart) {
        // The protocol goes to the link through its flags before the run starts; the run is given
        // the device path, 500000 and 0.
        link.flags.protocolMode = static_cast<int>(protocol);
        controller.OnRun({device->DevicePath(), 500000, 0});
        ASSERT_TRUE(view.WaitFor("running", 5s)) << ::testing::PrintToString(view.Errors());
    }
    void StopRun() {
        // The OnRun call that starts a run also stops a running one; WaitUntilIdle then waits for
        // the controller to settle.
        controller.OnRun({device->DevicePath(), 500000, 0});
        controller.WaitUntilIdle();
    }
    std::uint64_t FramesDecoded() const {
        return state.Read([](const AcquisitionData& d) { return d.framesDecoded; });
    }
    // Opens the port on a link of its own, as a second program would, and closes it again.
    static bool OpenAsSecondUser(const std::string& path, int baudRate, std::string& error) {
        FrameQueue frames;
        FrameAssembler assembler(frames);
        ReplyAssembler replies;
        std::atomic<int> uart{0};
        QtSerialPortBackend backend;
        SerialLink second(backend, assembler, replies, uart);
        return second.Open(path, baudRate, error);
    }
    std::size_t Received(const std::string& command) const {
        // Counts exact matches among all the commands the device has received so far.
        const auto commands = device->ReceivedCommands();
        return static_cast<std::size_t>(std::count(commands.begin(), commands.end(), command));
    }

    std::unique_ptr<sim::SimulatedDevice> device;
    TappingBackend backend;
    DeviceLink link{backend};
    AcquisitionState state;
    testing::RecordingRunView view;
    testing::RecordingOutput console;
    RunController controller{link, state, view, console};
};

TEST_F(DeviceLinkTest, UartRunDecodesTheDevicesFramesUntilStopped) {
    StartDevice({.protocol = sim::SimulatorProtocol::Uart, .framesPerSecond = 200});
    StartRun();
    // Twenty frames at 200 per second take about a tenth of a second.
    ASSERT_TRUE(WaitUntil([&] { return FramesDecoded() >= 20; }));
    // The run command goes out twice, 100 ms apart, and the frames it starts may well come first.
    ASSERT_TRUE(WaitUntil([&] { return Received("r") >= 2; }));
    EXPECT_EQ(Received("r"), 2u);
    const AcquisitionData data = state.Snapshot();
    // The geometry and screen size checked here are the ones decoded during the run.
    EXPECT_EQ(data.geometry.arrayColumns, 21);
    EXPECT_EQ(data.geometry.arrayRows, 13);
    EXPECT_EQ(data.geometry.arraySampleWidth, 2);
    EXPECT_EQ(data.screenSizeX, 800);
    EXPECT_EQ(data.screenSizeY, 480);
    EXPECT_FALSE(data.deviceMessage.empty());
    EXPECT_NE(console.ConsoleText().find("config > "), std::string::npos);

    controller.OnPause();
    ASSERT_TRUE(view.WaitFor("paused", 1s));
    // A decode already under way when the pause came may still finish; after it nothing is decoded
    // while the device's frames go on arriving.
    const auto heldAt = FramesDecoded();
    // framesVerified comes from the assembler, not the decoder, so thirty more of them show frames
    // still arriving while decoding is held.
    const std::uint64_t verifiedAt = link.assembler.Counters().framesVerified;
    ASSERT_TRUE(WaitUntil([&] { return link.assembler.Counters().framesVerified >= verifiedAt + 30; }));
    EXPECT_LE(FramesDecoded(), heldAt + 1);
    // A second OnPause resumes, and decoding must then pass the held count.
    controller.OnPause();
    EXPECT_TRUE(WaitUntil([&] { return FramesDecoded() > heldAt + 1; }));

    StopRun();
    // Stopping closes the port and clears portOpen, and the whole run must end with no errors and
    // no bad checksums.
    EXPECT_FALSE(link.serial.IsConnected());
    EXPECT_FALSE(link.flags.portOpen);
    EXPECT_TRUE(view.Errors().empty()) << view.Errors()[0];
    EXPECT_EQ(link.assembler.Counters().badChecksum, 0u);
}

TEST_F(DeviceLinkTest, OpensAtEveryBaudRateOfTheListAndOnlyOnce) {
    StartDevice({.protocol = sim::SimulatorProtocol::Uart});
    // Each rate opens, refuses a second user and is closed before the next rate, so every
    // iteration starts from a closed port; the rates are strings, parsed with stoi.
    for (const char* rate : kBaudRates) {
        std::string error;
        ASSERT_TRUE(link.serial.Open(device->DevicePath(), std::stoi(rate), error))
            << rate << " baud: " << error;
        EXPECT_FALSE(OpenAsSecondUser(device->DevicePath(), std::stoi(rate), error))
            << "a second user of the port";
        EXPECT_NE(error.find("in use by another program"), std::string::npos) << error;
        link.serial.Close();
    }
}

// Root ignores the terminal's exclusive mode, so only the lock taken on the device itself keeps a
// second user out, whichever path names the device.
TEST_F(DeviceLinkTest, ASecondUserIsRefusedThroughAnyPathToThePort) {
    StartDevice({.protocol = sim::SimulatorProtocol::Uart});
    // The alias is a symlink inside a temporary folder; each case opens the port by one name and
    // tries the other.
    testing::TempFolder folder;
    const std::filesystem::path alias = folder / "touch-board";
    std::filesystem::create_symlink(device->DevicePath(), alias);
    struct Case {
        const char* name;
        std::string first;
        std::string second;
    };
    const std::vector<Case> cases = {
        {"the device, then a link to it", device->DevicePath(), alias.string()},
        {"a link, then the device", alias.string(), device->DevicePath()},
    };
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(link.serial.Open(c.first, 115200, error)) << c.name << ": " << error;
        EXPECT_FALSE(OpenAsSecondUser(c.second, 115200, error)) << c.name;
        EXPECT_NE(error.find("in use by another program"), std::string::npos) << c.name << ": " << error;
        // Closed after each case, so the next one starts from a free port.
        link.serial.Close();
    }
}

// Runs each bridge test once for each I2C addressing, with the names given by ProtocolTestName.
class BridgeDeviceTest : public DeviceLinkTest, public ::testing::WithParamInterface<Protocol> {};

TEST_P(BridgeDeviceTest, PollsTheBridgeAndPrintsAndLogsItsReplies) {
    const Protocol mode = GetParam();
    const std::string read =
        mode == Protocol::I2c10Bit ? "$QV52,008e,0080,0081,0082,0083#QV" : "$QV7bit,0008#OK";
    const std::string off = "$set_status,0006#OK";
    StartDevice({.protocol = sim::SimulatorProtocol::Bridge});
    StartRun(mode);
    // Three polls show the run polls repeatedly before it is stopped.
    ASSERT_TRUE(WaitUntil([&] { return Received(read) >= 3; }));
    StopRun();
    // Two at the start, two at the stop; the device reads them a moment after they were written.
    ASSERT_TRUE(WaitUntil([&] { return Received(off) >= 4; }));
    const auto commands = device->ReceivedCommands();
    ASSERT_GE(commands.size(), 9u);
    // The first six commands fix the start-up order: both off commands, three set-up commands,
    // then the first poll; the last command must be an off.
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 6),
              (std::vector<std::string>{off, off, "$SD,0092#O%", "$set_status,0007#OK", "$QVdevAddr,008e#OK",
                                        read}));
    EXPECT_EQ(commands.back(), off);
    // The console must show a reply starting on a new line, and the log must hold the reply end
    // for this addressing followed by a newline.
    const std::string replyEnd = mode == Protocol::I2c10Bit ? "#QV\n" : "#OK\n";
    EXPECT_NE(console.ConsoleText().find("\n$QV"), std::string::npos) << console.ConsoleText();
    EXPECT_NE(console.LogText().find(replyEnd), std::string::npos) << console.LogText();
    EXPECT_TRUE(view.Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(BothAddressings, BridgeDeviceTest,
                         ::testing::Values(Protocol::I2c10Bit, Protocol::I2c7Bit), testing::ProtocolTestName);

TEST_F(DeviceLinkTest, ASilentBridgeStopsTheRunAndTheNextRunKeepsThePortOpen) {
    StartDevice({.protocol = sim::SimulatorProtocol::Bridge});
    device->SetSilent(true);
    StartRun(Protocol::I2c7Bit);
    ASSERT_TRUE(WaitUntil([&] { return link.flags.IsStopped(); }, 10s));
    // While silent, the device still records what it receives: the four off commands come two at
    // the start and two at the stop.
    ASSERT_TRUE(WaitUntil([&] { return Received("$set_status,0006#OK") == 4; }, 10s));
    // The run that stopped itself leaves the port open for the next one.
    EXPECT_TRUE(link.flags.portOpen);
    device->SetSilent(false);
    controller.OnRun({device->DevicePath(), 500000, 0});
    ASSERT_TRUE(WaitUntil([&] { return Received("$set_status,0007#OK") == 1; }, 10s));
    // A single open over both runs shows the second run used the port that was already open.
    EXPECT_EQ(backend.opens, 1);
    StopRun();
}

// What the idle link costs afterwards is measured by bench/idle_link_bench.cpp.
TEST_F(DeviceLinkTest, AnUnpluggedDeviceStopsTheRunOnceWithoutRetrying) {
    StartDevice({.protocol = sim::SimulatorProtocol::Uart, .framesPerSecond = 200});
    StartRun();
    ASSERT_TRUE(WaitUntil([&] { return FramesDecoded() >= 5; }));
    // Stopping the simulator takes the port away in the middle of the run.
    device->Stop();
    ASSERT_TRUE(view.WaitFor("idle", 5s));
    controller.WaitUntilIdle();
    // Exactly one failed read, and exactly one error, which must contain "was lost".
    EXPECT_EQ(backend.failedReads, 1) << "the reader gives up on the first failed read";
    const auto errors = view.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("was lost"), std::string::npos) << errors[0];
    EXPECT_FALSE(link.flags.portOpen);
    EXPECT_FALSE(link.serial.IsConnected());
}

TEST_F(DeviceLinkTest, ARecordingHoldsExactlyTheBytesTheDeviceSentAndPlaysBackTheSameState) {
    testing::TempFolder folder;
    StartDevice({.protocol = sim::SimulatorProtocol::Uart, .framesPerSecond = 200, .touch3D = true});
    // Recording starts before the run, so it covers the stream from its first byte.
    link.recorder.Start(folder / "run.dat");
    StartRun();
    ASSERT_TRUE(WaitUntil([&] { return FramesDecoded() >= 40; }));
    StopRun();
    link.recorder.Stop();
    // Frames taken off the wire but not yet decoded when the run stopped belong to the live state too.
    FrameDecoder drain(state, console);
    // Decodes what is left in the frame queue without waiting, until DecodeFrame reports that
    // nothing more is there.
    while (drain.DecodeFrame(link.frames, 0ms)) {
    }

    const std::vector<std::uint8_t> recorded = testing::ReadBytes(folder / "run.dat");
    const std::vector<std::uint8_t> sent = backend.BytesRead();
    // The port may have read bytes after the recorder stopped, so the recording is compared as a
    // prefix of the tap.
    ASSERT_GE(sent.size(), recorded.size());
    EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), sent.begin())) << "the recording is the stream";
    EXPECT_LT(sent.size() - recorded.size(), 2048u) << "at most one frame was cut off by the stop";

    AcquisitionState played;
    played.SetInitialValues();
    testing::RecordingOutput playedConsole;
    testing::RecordingRunView playbackView;
    RunFlags playbackFlags;
    SharedDeclaredLength playbackLength;
    // Playback gets its own flags, length, state, console and view, so it shares nothing with the
    // live run.
    ReplayPlayer player(playbackFlags, playbackLength, played, playedConsole, playbackView);
    OpenedRecording opened = OpenRecording(folder / "run.dat");
    ASSERT_TRUE(opened.source) << opened.problem;
    // As fast as the recording allows: the state at the end is what counts here, not the timing.
    player.SetSpeed(ReplaySpeed::Eight);
    player.Start(std::move(opened.source));
    ASSERT_TRUE(playbackView.WaitFor("playback ended", 20s));
    const AcquisitionData live = state.Snapshot();
    const AcquisitionData replayed = played.Snapshot();
    // The rebuilt state must match the live state field by field; the touch history and the
    // current touch are compared as raw bytes.
    EXPECT_EQ(replayed.framesDecoded, live.framesDecoded);
    EXPECT_EQ(replayed.rawArray, live.rawArray);
    EXPECT_EQ(replayed.historyCount, live.historyCount);
    EXPECT_EQ(replayed.historyWriteIndex, live.historyWriteIndex);
    EXPECT_EQ(replayed.deviceMessage, live.deviceMessage);
    EXPECT_EQ(0,
              std::memcmp(replayed.touchHistory.data(), live.touchHistory.data(), sizeof live.touchHistory));
    EXPECT_EQ(0, std::memcmp(&replayed.currentTouch, &live.currentTouch, sizeof live.currentTouch));
}

// The state after a source's frames, decoded from the state it starts from.
AcquisitionData Replayed(const ReplaySource& source) {
    AcquisitionState replayed;
    // A source with a start state has it copied in first; otherwise decoding starts from a
    // default-constructed AcquisitionState.
    if (const std::optional<AcquisitionData> start = source.StartState())
        replayed.Modify([&](AcquisitionData& data) { data = *start; });
    testing::RecordingOutput console;
    FrameDecoder decoder(replayed, console);
    std::vector<std::uint8_t> payload;
    std::string problem;
    for (std::size_t frame = 0; frame < source.FrameCount(); ++frame)
        if (source.ReadPayload(frame, payload, problem)) decoder.DecodePayload(payload);
    return replayed.Snapshot();
}

// Compares the decoded array, the touch history, the geometry and the screen size; counters such
// as framesDecoded are not compared.
bool SameDecodedState(const AcquisitionData& a, const AcquisitionData& b) {
    return a.rawArray == b.rawArray && a.historyCount == b.historyCount &&
           a.historyWriteIndex == b.historyWriteIndex &&
           std::memcmp(a.touchHistory.data(), b.touchHistory.data(), sizeof a.touchHistory) == 0 &&
           std::memcmp(&a.geometry, &b.geometry, sizeof a.geometry) == 0 && a.screenSizeX == b.screenSizeX &&
           a.screenSizeY == b.screenSizeY;
}

TEST_F(DeviceLinkTest, APausedRunsRewindHoldsTheFramesLastDecodedAndNothingThatCameWhilePaused) {
    StartDevice(
        {.protocol = sim::SimulatorProtocol::Uart, .framesPerSecond = 200, .columns = 32, .rows = 18});
    // A one-second rewind with the default byte limit.
    controller.SetRewindLimits(RewindLimits{1s, kDefaultRewindBytes});
    StartRun();
    // More than two seconds, so that the oldest frames have gone from the one-second rewind.
    ASSERT_TRUE(WaitUntil([&] { return FramesDecoded() >= 500; }, 30s));
    controller.OnPause();
    ASSERT_TRUE(view.WaitFor("paused", 5s));

    // A frame taken just before the pause may still be decoding: then the kept frames are one ahead.
    std::unique_ptr<ReplaySource> frozen;
    // Freezes again on each try until replaying the kept frames rebuilds the live state, which
    // allows for a decode still finishing after the pause.
    ASSERT_TRUE(WaitUntil([&] {
        frozen = controller.Rewind().Freeze();
        return SameDecodedState(Replayed(*frozen), state.Snapshot());
    })) << "decoding the kept frames from their start state gives what the run decoded last";
    std::vector<std::uint32_t> sequence;
    std::vector<std::uint8_t> payload;
    std::string problem;
    for (std::size_t frame = 0; frame < frozen->FrameCount(); ++frame) {
        ASSERT_TRUE(frozen->ReadPayload(frame, payload, problem)) << problem;
        // Each payload carries the simulator's sequence number, and consecutive numbers show that
        // no kept frame is missing in between.
        const std::optional<std::uint32_t> number = sim::SequenceNumberOf(payload);
        ASSERT_TRUE(number.has_value());
        if (!sequence.empty()) {
            ASSERT_EQ(*number, sequence.back() + 1) << "frame " << frame;
        }
        sequence.push_back(*number);
    }
    EXPECT_GT(sequence.front(), 0u) << "the oldest frames went";
    EXPECT_LE(controller.Rewind().Bytes(), kDefaultRewindBytes);

    const std::uint64_t staleBefore = link.frames.StaleDiscarded();
    // Twenty more stale frames discarded by the queue show frames still arriving while the run is
    // paused.
    ASSERT_TRUE(WaitUntil([&] { return link.frames.StaleDiscarded() >= staleBefore + 20; }, 20s));
    EXPECT_EQ(controller.Rewind().Freeze()->FrameCount(), sequence.size())
        << "a paused run keeps nothing more";

    controller.OnPause();
    ASSERT_TRUE(view.WaitFor("unpaused", 5s));
    const std::uint64_t decodedBefore = FramesDecoded();
    ASSERT_TRUE(WaitUntil([&] { return FramesDecoded() >= decodedBefore + 20; }, 20s));
    StopRun();
    // The first frozen source was taken before the resume, and its last frame must still be the
    // one seen then.
    ASSERT_TRUE(frozen->ReadPayload(frozen->FrameCount() - 1, payload, problem));
    EXPECT_EQ(sim::SequenceNumberOf(payload), sequence.back()) << "the frozen frames stay as they were";
}

TEST_F(DeviceLinkTest, AtTheFullLineRateNoFrameIsLost) {
    testing::TempFolder folder;
    // The device is asked for 2000 frames per second of 32 by 18 one-byte samples at 50000 bytes
    // per second; no queue drop, lost byte or bad frame is allowed.
    StartDevice({.protocol = sim::SimulatorProtocol::Uart,
                 .framesPerSecond = 2000,
                 .columns = 32,
                 .rows = 18,
                 .sampleWidth = 1,
                 .bytesPerSecond = 50000});
    link.recorder.Start(folder / "stress.dat");
    StartRun();
    ASSERT_TRUE(WaitUntil([&] { return FramesDecoded() >= 200; }, 20s));
    StopRun();
    link.recorder.Stop();
    EXPECT_EQ(link.frames.Dropped(), 0u);
    EXPECT_EQ(link.serial.Counters().bytesLost, 0u);
    const FramingCounters& framing = link.assembler.Counters();
    EXPECT_EQ(framing.BadFrames(), 0u);

    PacketFileReader reader;
    ASSERT_TRUE(reader.Open(folder / "stress.dat"));
    std::optional<std::uint32_t> previous;
    std::size_t frames = 0;
    // Every item in the recording must be a frame, and the sequence numbers must run on without
    // gaps.
    for (auto item = reader.Next(); item.kind != PacketFileReader::ItemKind::End; item = reader.Next()) {
        ASSERT_EQ(item.kind, PacketFileReader::ItemKind::Frame);
        const auto sequence = sim::SequenceNumberOf(item.payload);
        ASSERT_TRUE(sequence.has_value());
        if (previous) {
            ASSERT_EQ(*sequence, *previous + 1) << "frame " << frames;
        }
        previous = sequence;
        ++frames;
    }
    EXPECT_GE(frames, 200u);
    ::testing::Test::RecordProperty("frames", static_cast<int>(frames));
}

}  // namespace
}  // namespace nimbra
