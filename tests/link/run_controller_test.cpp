/*
 * Drives RunController against a fake serial device, a recording run view and a recording console,
 * and checks what each run writes to the port, shows and decodes. UART runs send "rr", decode
 * frames into the shared acquisition state and discard frames that arrive while paused or before
 * the run. They keep frames for rewinding only when limits are set. Bridge runs send a fixed
 * command sequence, poll with reads, and switch the bridge off on every ending, including silence,
 * an unplugged port and a stop during a reply wait. OnRun toggles a run, so the same call starts
 * and stops it.
 */
#include "link/run_controller.h"

#include <gtest/gtest.h>

#include "link/bridge_commands.h"
#include "link/frame_format.h"
#include "link/record_encoder.h"
#include "tests/link/fake_serial_port.h"
#include "tests/link/recording_output.h"
#include "tests/link/recording_run_view.h"
#include "tests/support/occurrences.h"
#include "tests/support/protocol_test_name.h"
#include "tests/support/wait_until.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;
using testing::Occurrences;
using testing::WaitUntil;

class RunControllerTest : public ::testing::Test {
  protected:
    // Every test begins from the state's initial values; the first test overwrites them to see a
    // run clear the raw array.
    RunControllerTest() { state.SetInitialValues(); }

    // The protocol mode must be set before OnRun, which starts the run in that mode. The helper
    // then waits up to five seconds for the view's running event.
    void StartRun(Protocol protocol = Protocol::Uart) {
        link.flags.protocolMode = static_cast<int>(protocol);
        controller.OnRun(port);
        ASSERT_TRUE(view.WaitFor("running", 5s));
    }
    // OnRun stops a run that is going, and WaitUntilIdle makes later checks see the worker
    // finished.
    void StopRun() {
        controller.OnRun(port);
        controller.WaitUntilIdle();
    }
    std::uint64_t FramesDecoded() const {
        return state.Read([](const AcquisitionData& d) { return d.framesDecoded; });
    }
    // Counts exact matches among the whole commands the fake device recorded, not substrings.
    std::size_t CountCommands(const std::string& command) const {
        const auto commands = device.Commands();
        return static_cast<std::size_t>(std::count(commands.begin(), commands.end(), command));
    }

    PortChoice port{"fake0", 500000, 0};
    testing::FakeDevice device;
    // Members are built in declaration order: the backend wraps the device and the link wraps the
    // backend. The controller, built last, holds the link, state, view and console.
    testing::FakeBackend backend{device};
    DeviceLink link{backend};
    AcquisitionState state;
    testing::RecordingRunView view;
    testing::RecordingOutput console;
    RunController controller{link, state, view, console};
};

TEST_F(RunControllerTest, UartRunSendsTheRunCommandTwiceAndDecodesUntilStopped) {
    // Nines in the raw array let the test see that starting a run clears it to zero.
    state.Modify([](AcquisitionData& data) { data.rawArray.fill(9); });
    StartRun();
    EXPECT_EQ(backend.lastPortName, "fake0");
    EXPECT_EQ(backend.lastBaudRate, 500000);
    // The UART run command goes out as two single r bytes.
    ASSERT_TRUE(device.WaitForWritten("rr", 5s));
    EXPECT_TRUE(WaitUntil([&] {
        return state.Read([](const AcquisitionData& d) { return d.rawArray[0] == 0; });
    })) << "a run starts from a cleared raw array";
    // A one-record frame giving screen size 800 by 480 with code 2, which the console logs as
    // "[800,480](2);".
    device.Send(EncodeFrame(RecordEncoder().ScreenSize(2, 800, 480).Take()));
    // The log line is the last thing a decoded frame writes.
    ASSERT_TRUE(WaitUntil([&] { return console.LogText() == "[800,480](2);\n"; })) << console.LogText();
    EXPECT_NE(console.ConsoleText().find(" Please wait !!\nconfig > [800,480](2);\n"), std::string::npos);
    EXPECT_EQ(FramesDecoded(), 1u);

    StopRun();
    EXPECT_TRUE(link.flags.IsStopped());
    EXPECT_FALSE(link.flags.portOpen);
    EXPECT_FALSE(link.serial.IsConnected());
    // Stopping shows the controls again. The unchanged "rr" shows that stopping a UART run writes
    // nothing to the port.
    EXPECT_EQ(view.Events().back(), "controls");
    EXPECT_EQ(device.Written(), "rr");
}

TEST_F(RunControllerTest, FramesThatArriveWhilePausedAreDiscardedAtRestart) {
    StartRun();
    ASSERT_TRUE(device.WaitForWritten("rr", 5s));
    controller.OnPause();
    EXPECT_TRUE(view.WaitFor("paused", 1s));
    // Sent while paused, this frame must be counted as stale without being decoded.
    device.Send(EncodeFrame(RecordEncoder().ScreenSize(1, 1, 1).Take()));
    ASSERT_TRUE(WaitUntil([&] { return link.frames.StaleDiscarded() == 1; }));
    EXPECT_EQ(FramesDecoded(), 0u);

    controller.OnPause();
    EXPECT_TRUE(view.WaitFor("unpaused", 1s));
    device.Send(EncodeFrame(RecordEncoder().ScreenSize(2, 2, 2).Take()));
    ASSERT_TRUE(WaitUntil([&] { return console.LogText().find("[2,2](2);") != std::string::npos; }));
    // Only the frame sent after unpausing reaches the log.
    EXPECT_EQ(console.LogText(), "[2,2](2);\n") << "only the frame that came after RESTART";
    EXPECT_EQ(FramesDecoded(), 1u);
    EXPECT_EQ(link.frames.Dropped(), 0u) << "stale frames are no fault of the link";
    StopRun();
}

TEST_F(RunControllerTest, AUartRunKeepsWhatItDecodesForRewindingAndNothingWhilePaused) {
    // Default limits turn keeping on. Three frames follow: a geometry with screen size, a raw
    // array block of twelve sevens, and a message.
    controller.SetRewindLimits(RewindLimits{});
    StartRun();
    ASSERT_TRUE(device.WaitForWritten("rr", 5s));
    const std::vector<std::vector<std::uint8_t>> sent = {
        RecordEncoder().Geometry(2, 4, 3).ScreenSize(2, 800, 480).Take(),
        RecordEncoder().RawArrayBlock(std::vector<std::int32_t>(12, 7), 2).Take(),
        RecordEncoder().Message("kept").Take(),
    };
    for (const auto& payload : sent) device.Send(EncodeFrame(payload));
    ASSERT_TRUE(WaitUntil([&] { return FramesDecoded() == sent.size(); }));

    controller.OnPause();
    ASSERT_TRUE(view.WaitFor("paused", 1s));
    device.Send(EncodeFrame(RecordEncoder().ScreenSize(1, 1, 1).Take()));
    ASSERT_TRUE(WaitUntil([&] { return link.frames.StaleDiscarded() == 1; }));
    // Freezing while paused shows that the frame sent during the pause was not kept.
    const std::unique_ptr<ReplaySource> frozen = controller.Rewind().Freeze();
    ASSERT_EQ(frozen->FrameCount(), sent.size());
    std::vector<std::uint8_t> payload;
    std::string problem;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        ASSERT_TRUE(frozen->ReadPayload(i, payload, problem)) << problem;
        EXPECT_EQ(payload, sent[i]) << "frame " << i;
        if (i > 0) {
            EXPECT_GE(frozen->Microseconds(i), frozen->Microseconds(i - 1));
        }
    }
    // Times are relative to the first kept frame, which sits at zero.
    EXPECT_EQ(frozen->Microseconds(0), 0u);
    ASSERT_TRUE(frozen->StartState().has_value());
    EXPECT_EQ(frozen->StartState()->framesDecoded, 0u) << "the state before the first kept frame";
    EXPECT_EQ(frozen->StartState()->rawArray[0], 0) << "the run's cleared raw array";

    controller.OnPause();
    ASSERT_TRUE(view.WaitFor("unpaused", 1s));
    device.Send(EncodeFrame(RecordEncoder().ScreenSize(2, 2, 2).Take()));
    // The buffer goes on keeping after unpausing, while the earlier frozen copy keeps its three
    // frames.
    ASSERT_TRUE(WaitUntil([&] { return controller.Rewind().FrameCount() == sent.size() + 1; }));
    EXPECT_EQ(frozen->FrameCount(), sent.size());
    StopRun();

    view.Clear();
    // A second run starts its rewind buffer anew.
    StartRun();
    EXPECT_EQ(controller.Rewind().FrameCount(), 0u) << "a new run keeps only its own frames";
    StopRun();
}

TEST_F(RunControllerTest, RunsKeepNoFramesForRewindingUnlessLimitsAreSet) {
    // Unset, set, then unset again: the last pass shows that clearing the limits after a run that
    // used them stops keeping.
    for (const std::optional<RewindLimits> limits :
         {std::optional<RewindLimits>{}, std::optional(RewindLimits{}), std::optional<RewindLimits>{}}) {
        controller.SetRewindLimits(limits);
        view.Clear();
        StartRun();
        const std::uint64_t before = FramesDecoded();
        device.Send(EncodeFrame(RecordEncoder().ScreenSize(2, 800, 480).Take()));
        ASSERT_TRUE(WaitUntil([&] { return FramesDecoded() == before + 1; }));
        EXPECT_EQ(controller.Rewind().FrameCount(), limits ? 1u : 0u);
        StopRun();
    }
}

TEST_F(RunControllerTest, ARunStartsWithoutTheFramesLeftFromBefore) {
    // Three frames left in the link's queue before the run must be thrown away as stale, so only
    // the device's frame is logged.
    for (int i = 1; i <= 3; ++i) link.frames.Push(RecordEncoder().ScreenSize(1, i, i).Take());
    StartRun();
    device.Send(EncodeFrame(RecordEncoder().ScreenSize(2, 800, 480).Take()));
    ASSERT_TRUE(WaitUntil([&] { return console.LogText().find("[800,480](2);") != std::string::npos; }));
    EXPECT_EQ(console.LogText(), "[800,480](2);\n");
    EXPECT_EQ(link.frames.StaleDiscarded(), 3u);
    StopRun();
}

TEST_F(RunControllerTest, APortThatCannotBeUsedIsReportedAndTheRunDoesNotStart) {
    struct Case {
        const char* name;
        std::string portName;
        bool refuse;
        std::string errorStart;
    };
    // An empty port name fails before any open. A refused open reports the open-failure message
    // followed by the port name and the device's error. The fake device counts no open in either
    // case.
    const std::vector<Case> cases = {
        {"no port chosen", "", false, kNoPortMessage},
        {"port in use", "fake0", true, std::string(kOpenFailedMessage) + "\nfake0: Permission error"},
    };
    for (const Case& c : cases) {
        view.Clear();
        device.refuseOpen = c.refuse;
        controller.OnRun({c.portName, 115200, 0});
        controller.WaitUntilIdle();
        const auto errors = view.Errors();
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0].substr(0, c.errorStart.size()), c.errorStart) << c.name;
        EXPECT_TRUE(link.flags.IsStopped()) << c.name;
        EXPECT_FALSE(link.flags.portOpen) << c.name;
        EXPECT_EQ(view.Events().back(), "controls") << c.name;
    }
    EXPECT_EQ(device.Opens(), 0);
}

TEST_F(RunControllerTest, AnUnpluggedPortStopsTheRunWithOneReport) {
    StartRun();
    // The unplugged device fails the next read; the run must report once, close the port and show
    // idle.
    device.Unplug();
    ASSERT_TRUE(view.WaitFor("idle", 5s));
    controller.WaitUntilIdle();
    const auto errors = view.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("The connection to fake0 was lost"), std::string::npos) << errors[0];
    EXPECT_TRUE(link.flags.IsStopped());
    EXPECT_FALSE(link.flags.portOpen);
    EXPECT_EQ(device.ReadsWhileFailed(), 1) << "the reader gives up on the first failed read";
}

TEST_F(RunControllerTest, ALostPortEndsABridgeRunWithoutWaitingOrSwitchingTheBridgeOff) {
    // Every command gets "$OK#OK", so the 10-bit bridge run reaches its polling reads.
    device.AnswerCommandsWith("$OK#OK");
    StartRun(Protocol::I2c10Bit);
    // Two polled reads show the run is past its start and into polling before the port is lost.
    ASSERT_TRUE(WaitUntil([&] { return CountCommands("$QV52,008e,0080,0081,0082,0083#QV") >= 2; }));
    device.Unplug();
    // A lost port gives exactly one error and ends the worker without waiting out the reply
    // time-out or sending the bridge's off commands again.
    ASSERT_TRUE(WaitUntil([&] { return view.Errors().size() == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return controller.IsIdle(); }));
    EXPECT_TRUE(link.flags.IsStopped());
    EXPECT_FALSE(link.flags.portOpen);
    EXPECT_NE(link.replies.State(), ReplyState::TimedOut) << "the reply wait was cut short";
    EXPECT_EQ(Occurrences(console.ConsoleText(), " Varnix8200 Off\n"), 1u) << "only the start's";
    EXPECT_EQ(CountCommands("$set_status,0006#OK"), 2u) << "only the start's";
}

TEST_F(RunControllerTest, AClickWhileABridgeRunStopsDoesNotStartItAgain) {
    // An empty answer leaves the set-device command waiting for its reply, which the test uses to
    // click RUN in the middle of the wait.
    device.AnswerCommandsWith("");
    StartRun(Protocol::I2c7Bit);
    ASSERT_TRUE(device.WaitForWritten("$SD,0092#O%", 5s)) << "the worker now waits for the reply";
    // This click starts a stop. The next one, arriving while the stop is in progress, must be
    // ignored rather than start a new run.
    controller.OnRun(port);
    EXPECT_TRUE(controller.StopInProgress());
    controller.OnRun(port);  // the second click of a double click
    ASSERT_TRUE(WaitUntil([&] { return controller.IsIdle(); }, 10s));
    EXPECT_FALSE(controller.StopInProgress());
    EXPECT_TRUE(link.flags.IsStopped());
    EXPECT_FALSE(link.flags.portOpen);
    EXPECT_EQ(device.Opens(), 1);
    const auto events = view.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "running"), 1) << "not started again";
    EXPECT_EQ(link.replies.State(), ReplyState::Waiting) << "the stop cut the reply wait short";
    // The console shows the start's off message and a second one from the stop, which ends by
    // sending the off command twice.
    EXPECT_EQ(console.ConsoleText(), " START\n Varnix8200 Off\n Set Device\n Varnix8200 Off\n");
    const auto commands = device.Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(commands.end() - 2, commands.end()),
              (std::vector<std::string>{"$set_status,0006#OK", "$set_status,0006#OK"}))
        << "the bridge is still switched off";
}

TEST_F(RunControllerTest, SendsOnlyWhileThePortIsOpenAndRepeatsOnlyDuringARun) {
    // Before any port is open, both sends are dropped.
    controller.SendText("x");
    controller.SendTwice("m");
    controller.WaitUntilIdle();
    EXPECT_EQ(device.Written(), "");
    StartRun();
    ASSERT_TRUE(device.WaitForWritten("rr", 5s));
    controller.SendText("x");
    controller.SendTwice("m");
    controller.WaitUntilIdle();
    // During the run, SendText writes once and SendTwice twice, giving "rrxmm" after the run
    // command.
    EXPECT_EQ(device.Written(), "rrxmm");
    StopRun();
}

TEST_F(RunControllerTest, TheCountdownShowsEachSecondAndSoundsOnZero) {
    struct Case {
        const char* name;
        int reload;
        bool running, timerChecked, paused;
        int ticks;
        std::vector<std::string> events;
    };
    // With reload 1, each cycle shows 01, then 00 followed by the sound, then reloads, so four
    // ticks give two cycles. A reload of 10 shows 10, then 09.
    const std::vector<Case> cases = {
        {"one second",
         1,
         true,
         true,
         false,
         4,
         {"countdown:01", "countdown:00", "sound", "countdown:01", "countdown:00", "sound"}},
        {"ten seconds", 10, true, true, false, 2, {"countdown:10", "countdown:09"}},
        {"timer unchecked", 1, true, false, false, 3, {}},
        {"paused", 1, true, true, true, 3, {}},
        {"no run", 1, false, true, false, 3, {}},
    };
    for (const Case& c : cases) {
        view.Clear();
        link.flags.countdownReload = c.reload;
        link.flags.countdownValue = c.reload;
        // A run is simulated only through the flags; no port is opened for these cases.
        link.flags.stopped = c.running ? 0 : 1;
        link.flags.paused = c.paused;
        for (int i = 0; i < c.ticks; ++i) controller.CountdownTick(c.timerChecked);
        EXPECT_EQ(view.Events(), c.events) << c.name;
    }
    // Leaves the flags stopped and unpaused after the loop's last case changed them.
    link.flags.stopped = 1;
    link.flags.paused = false;
}

TEST_F(RunControllerTest, PauseTogglesAndRestartsTheCountdown) {
    // Pausing works without a run: each toggle restores the countdown to its reload value,
    // whatever it had counted down to.
    link.flags.countdownReload = 7;
    link.flags.countdownValue = 2;
    controller.OnPause();
    EXPECT_TRUE(link.flags.paused);
    EXPECT_EQ(link.flags.countdownValue, 7);
    link.flags.countdownValue = 3;
    controller.OnPause();
    EXPECT_FALSE(link.flags.paused);
    EXPECT_EQ(link.flags.countdownValue, 7);
    EXPECT_EQ(view.Events(), (std::vector<std::string>{"paused", "unpaused"}));
}

class BridgeRunTest : public RunControllerTest, public ::testing::WithParamInterface<Protocol> {};

TEST_P(BridgeRunTest, StartsTheBridgePollsAndSwitchesItOff) {
    const Protocol mode = GetParam();
    // The 10-bit read and write end in #QV, the 7-bit ones in #OK.
    const std::string read =
        mode == Protocol::I2c10Bit ? "$QV52,008e,0080,0081,0082,0083#QV" : "$QV7bit,0008#OK";
    const std::string write =
        mode == Protocol::I2c10Bit ? "$QV10wbit,008e,0012,0034#QV" : "$QV7wbit,0012,0034#OK";
    const std::string off = "$set_status,0006#OK";
    device.AnswerCommandsWith("$OK#OK");
    // A pending write with 0x12 and 0x34 must appear once, as 0012,0034 in the write command,
    // before the first read.
    link.i2c.SetPendingWrite(0x12, 0x34);
    StartRun(mode);
    ASSERT_TRUE(WaitUntil([&] { return console.LogText().starts_with("$OK#OK\n$OK#OK\n"); }));
    StopRun();
    const auto commands = device.Commands();
    // The seven opening commands are: bridge off twice, set device, status 7, the device address,
    // the write, then the first read.
    const std::vector<std::string> opening(commands.begin(), commands.begin() + 7);
    EXPECT_EQ(opening, (std::vector<std::string>{off, off, "$SD,0092#O%", "$set_status,0007#OK",
                                                 "$QVdevAddr,008e#OK", write, read}));
    EXPECT_EQ(CountCommands(write), 1u) << "a write is sent once";
    // Stopping ends with the off command twice, giving four in all with the start's two.
    EXPECT_EQ(std::vector<std::string>(commands.end() - 2, commands.end()),
              (std::vector<std::string>{off, off}));
    EXPECT_EQ(CountCommands(off), 4u);
    const std::string text = console.ConsoleText();
    EXPECT_EQ(text.find(" START\n Varnix8200 Off\n Set Device\n Run Varnix8200\n Please wait !!\n"), 0u)
        << text;
    EXPECT_NE(text.find("$OK#OK\n$OK#OK\n"), std::string::npos);
    EXPECT_EQ(console.LogText().substr(0, 14), "$OK#OK\n$OK#OK\n");
}

INSTANTIATE_TEST_SUITE_P(BothAddressings, BridgeRunTest,
                         ::testing::Values(Protocol::I2c10Bit, Protocol::I2c7Bit), testing::ProtocolTestName);

TEST_F(RunControllerTest, ASilentBridgeEndsTheRunByItselfAndTheNextRunKeepsThePort) {
    // With no answers, the start ends on its own after the read gets no reply. The port stays
    // open, and the start sequence lacks the status-7 command.
    device.AnswerCommandsWith("");
    StartRun(Protocol::I2c7Bit);
    ASSERT_TRUE(view.WaitFor("controls", 5s));
    view.Clear();
    ASSERT_TRUE(WaitUntil([&] { return link.flags.IsStopped(); }, 10s));
    ASSERT_TRUE(view.WaitFor("controls", 10s)) << "the worker ends by itself";
    EXPECT_TRUE(link.flags.portOpen) << "the port stays open";
    EXPECT_EQ(console.ConsoleText(), " START\n Varnix8200 Off\n Set Device\n Varnix8200 Off\n");
    EXPECT_EQ(device.Commands(),
              (std::vector<std::string>{"$set_status,0006#OK", "$set_status,0006#OK", "$SD,0092#O%",
                                        "$QVdevAddr,008e#OK", "$QV7bit,0008#OK", "$set_status,0006#OK",
                                        "$set_status,0006#OK"}));

    // Answers now arrive, and clicking RUN reuses the port left open instead of opening it again.
    device.AnswerCommandsWith("$OK#OK");
    controller.OnRun(port);
    ASSERT_TRUE(WaitUntil([&] { return CountCommands("$QV7bit,0008#OK") >= 3; }));
    EXPECT_EQ(device.Opens(), 1) << "the open port is used again";
    StopRun();
}

// A read left unanswered for the reply time-out ends the run as an unanswered start does, instead of
// polling a dead bridge for ever.
TEST_F(RunControllerTest, ABridgeThatStopsAnsweringEndsTheRunAsASilentStartDoes) {
    // The bridge answers at first, so the run reaches polling; two logged replies confirm this
    // before the answers stop.
    device.AnswerCommandsWith("$OK#OK");
    StartRun(Protocol::I2c7Bit);
    ASSERT_TRUE(view.WaitFor("controls", 5s));
    view.Clear();
    ASSERT_TRUE(WaitUntil([&] { return Occurrences(console.LogText(), "$OK#OK\n") >= 2; }));
    // Silence from here on leaves a read unanswered until the reply time-out, which must stop the
    // run and switch the bridge off.
    device.AnswerCommandsWith("");
    ASSERT_TRUE(WaitUntil([&] { return link.flags.IsStopped(); }, 10s)) << "the silence went unnoticed";
    ASSERT_TRUE(view.WaitFor("controls", 10s)) << "the worker ends by itself";
    EXPECT_EQ(view.Events(), (std::vector<std::string>{"idle", "controls"})) << "RUN shows its idle face";
    EXPECT_TRUE(link.flags.portOpen) << "the port stays open, as after a silent start";
    EXPECT_TRUE(console.ConsoleText().ends_with("$OK#OK\n Varnix8200 Off\n")) << "no empty reply line";
    const std::vector<std::string> commands = device.Commands();
    EXPECT_EQ(std::vector<std::string>(commands.end() - 2, commands.end()),
              (std::vector<std::string>{"$set_status,0006#OK", "$set_status,0006#OK"}))
        << "the bridge is switched off";
}

TEST_F(RunControllerTest, StoppingForTheProgramsEndClosesAPortLeftOpenAndNeverStartsARun) {
    // A silent start leaves the port open with the run stopped, the state the program's end must
    // clean up.
    device.AnswerCommandsWith("");
    StartRun(Protocol::I2c7Bit);
    ASSERT_TRUE(WaitUntil([&] { return link.flags.IsStopped(); }, 10s));
    controller.WaitUntilIdle();
    ASSERT_TRUE(link.flags.portOpen) << "a run that ended by itself leaves the port open";
    view.Clear();

    // Two calls in a row must close the port and must not start a run or a second bridge start.
    controller.StopRun();
    controller.StopRun();
    controller.WaitUntilIdle();
    EXPECT_FALSE(link.flags.portOpen);
    EXPECT_FALSE(link.serial.IsConnected());
    EXPECT_TRUE(link.flags.IsStopped());
    const std::vector<std::string> shown = view.Events();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "running"), 0);
    EXPECT_EQ(CountCommands("$SD,0092#O%"), 1u) << "no second bridge start";
}

TEST_F(RunControllerTest, OnlyTheFirstModelHasADeviceCommand) {
    // Model 0 has a set-device command; model 1 has none, so none is built for it.
    EXPECT_EQ(SetDeviceCommand(0), "$SD,0092#O%");
    EXPECT_EQ(SetDeviceCommand(1), std::nullopt);
}

}  // namespace
}  // namespace nimbra
