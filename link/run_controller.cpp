/*
 * Turns RUN, PAUSE and send requests into tasks on the controller's queue, which carries them out
 * in request order on one thread. Start opens the port, empties the rewind buffer and clears the
 * shared stopped flag. It then starts one worker, which decodes frames (UART) or polls the board
 * (bridge) until the flag is set. Stop sets the flag, joins the worker and closes the port.
 */
#include "link/run_controller.h"

#include <cstdio>

#include "diag/console_log.h"

namespace nimbra {

namespace {
// Both a stop and the end of the pause wake a paused worker: the bound only matters to a wake that was
// somehow missed.
constexpr std::chrono::seconds kLongestPauseWait(1);
// Bounds one wait for a queued frame, so an idle UART worker looks at the stop and pause flags
// again at least every 50 ms.
constexpr std::chrono::milliseconds kDecodeWait(50);
// The gap between the two writes of SendTwiceNow. The sleep runs on the task thread or the
// starting UART worker, so requests queued behind it wait as long.
constexpr std::chrono::milliseconds kSendTwiceGap(100);
}  // namespace

RunController::RunController(DeviceLink& link, AcquisitionState& state, RunView& view, ConsoleOutput& console)
    : link_(link),
      state_(state),
      view_(view),
      console_(console),
      decoder_(state, console),
      bridge_(link.flags, link.i2c, link.replies, *this, console) {
    // Both events arrive on the serial reader thread, which must not call back into the link. A
    // failure's handling closes the port and joins that same reader, so it is posted to the task
    // thread instead.
    link_.serial.SetEvents({
        .portFailed =
            [this](const std::string& reason) {
                tasks_.Post([this, reason] { OnPortFailed(reason); });
                // Wakes a bridge exchange waiting for a reply that can no longer come. Posted first, so
                // that whoever sees the run end finds the failure's handling already queued.
                link_.flags.stopped = 1;
            },
        .queueFull =
            [this](std::size_t) {
                if (!queueFullShown_.exchange(true)) view_.ShowError(kQueueFullMessage);
            },
    });
}

RunController::~RunController() {
    // Posted, so the shutdown runs after every request queued before it. A run is stopped only
    // when one is active or a worker is left to join; the port is closed in any case.
    tasks_.Post([this] {
        if (!link_.flags.IsStopped() || worker_.joinable()) Stop();
        ClosePort();
    });
    tasks_.WaitUntilIdle();
    link_.serial.SetEvents({});
}

void RunController::OnRun(PortChoice choice) {
    if (stopping_) return;
    // A click on the STOP face stops even if the run ends by itself before the request is carried out.
    if (!link_.flags.IsStopped()) {
        StopRun();
        return;
    }
    // Looked at again on the task thread, since a run may have started or ended since the check
    // above: a stopped run starts, and any other is stopped.
    tasks_.Post([this, choice = std::move(choice)] {
        if (link_.flags.IsStopped()) {
            Start(choice);
        } else {
            StopNow();
        }
    });
}

void RunController::StopRun() {
    stopping_ = true;
    tasks_.Post([this] { StopNow(); });
}

void RunController::StopNow() {
    stopping_ = true;
    Stop();
    stopping_ = false;
}

void RunController::Start(const PortChoice& choice) {
    JoinWorker();  // a worker that ended by itself
    if (!OpenPort(choice)) {
        link_.flags.stopped = 1;
        view_.ShowRunning(false);
        view_.EnableControls();
        return;
    }
    // Whatever queued since the last run (or while it was paused) is not what the device says now.
    link_.frames.StartAfresh();
    // Restarted with default limits even when none are set, so a new run shows no frames from an
    // earlier one. Keeping is off for bridge runs, and it is set before the thread starts, so the
    // worker reads it without a lock.
    rewind_.Restart(rewindLimits_.value_or(RewindLimits{}));
    keepForRewind_ = rewindLimits_.has_value() && !link_.flags.IsBridgeMode();
    link_.flags.stopped = 0;
    queueFullShown_ = false;
    view_.ShowRunning(true);
    if (link_.flags.IsBridgeMode()) {
        worker_ = std::thread([this, model = choice.modelIndex] { BridgeWorker(model); });
    } else {
        worker_ = std::thread([this] { UartWorker(); });
    }
    view_.EnableControls();
}

void RunController::Stop() {
    link_.flags.stopped = 1;
    const bool hadWorker = worker_.joinable();
    JoinWorker();
    link_.flags.paused = false;
    // A worker switches the bridge off as it ends; without one (a playback was running) do it here.
    if (!hadWorker) bridge_.BridgeOff();
    ClosePort();
    view_.ShowRunning(false);
    view_.EnableControls();
}

bool RunController::OpenPort(const PortChoice& choice) {
    // A port that is still open, such as one left by a run that ended by itself, is used as it is;
    // the choice's port name and baud rate then do not apply.
    if (link_.flags.portOpen) return true;
    if (choice.portName.empty()) {
        view_.ShowError(kNoPortMessage);
        return false;
    }
    std::string reason;
    if (!link_.serial.Open(choice.portName, choice.baudRate, reason)) {
        view_.ShowError(std::string(kOpenFailedMessage) + "\n" + choice.portName + ": " + reason);
        link_.flags.portOpen = false;
        return false;
    }
    link_.flags.portOpen = true;
    return true;
}

void RunController::ClosePort() {
    link_.serial.Close();
    link_.flags.stopped = 1;
    link_.flags.portOpen = false;
}

void RunController::OnPortFailed(const std::string& reason) {
    // A failure queued behind a Stop finds the port already closed and is ignored.
    if (!link_.flags.portOpen) return;
    const std::string port = link_.serial.PortName();
    link_.flags.stopped = 1;
    ClosePort();
    view_.ShowRunning(false);
    view_.EnableControls();
    view_.ShowError("The connection to " + port + " was lost (" + reason + "). The run was stopped.");
    // The worker sees the flag and ends through FinishWorker; joining here means the next Start
    // finds no thread left over.
    JoinWorker();
}

void RunController::JoinWorker() {
    if (worker_.joinable()) worker_.join();
}

void RunController::OnPause() {
    const bool pause = !link_.flags.paused;
    if (pause) {
        link_.frames.Hold();
        // The player may replace the state while paused: frames after the pause decode from a new copy.
        rewind_.EndBlock();
    } else {
        link_.frames.StartAfresh();
    }
    link_.flags.paused = pause;
    view_.ShowPaused(pause);
    link_.flags.countdownValue = link_.flags.countdownReload.load();
}

void RunController::CountdownTick(bool timerChecked) {
    RunFlags& flags = link_.flags;
    // With a reload of 10, the ticks show 10, 09, ... 00. At 00 the sound plays and the value goes
    // back to 10, so one cycle lasts 11 ticks.
    if (flags.IsStopped() || !timerChecked || flags.paused) return;
    const int value = flags.countdownValue;
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    view_.ShowCountdown(text);
    if (value > 0) {
        flags.countdownValue = value - 1;
    } else {
        flags.countdownValue = flags.countdownReload.load();
        view_.PlayCountdownSound();
    }
}

void RunController::SendText(std::string_view text) {
    if (link_.flags.portOpen) link_.serial.WriteText(text);
}

bool RunController::CanSend() const {
    return link_.flags.portOpen && link_.serial.IsConnected();
}

void RunController::SendTwice(std::string text) {
    tasks_.Post([this, text = std::move(text)] { SendTwiceNow(text); });
}

void RunController::SendTwiceNow(std::string_view text) {
    if (link_.flags.IsStopped()) return;
    SendText(text);
    std::this_thread::sleep_for(kSendTwiceGap);
    SendText(text);
}

void RunController::SetRewindLimits(std::optional<RewindLimits> limits) {
    // Posted, so rewindLimits_ is read and written on the task thread alone, which is where Start
    // takes it.
    tasks_.Post([this, limits] { rewindLimits_ = limits; });
}

void RunController::WaitUntilIdle() {
    tasks_.WaitUntilIdle();
}

void RunController::WaitWhilePaused() {
    const RunFlags& flags = link_.flags;
    // SleepWhile returns on a stop, at the end of the pause, or after kLongestPauseWait; the loop
    // then checks both flags again.
    while (flags.paused && !flags.IsStopped())
        flags.stopped.SleepWhile([&flags] { return flags.paused.load(); }, kLongestPauseWait);
}

void RunController::UartWorker() {
    console_.Colour(diag::kConsoleYellow, diag::kConsoleKeepBackground);
    console_.Console(" Please wait !!\n");
    console_.Colour(diag::kConsoleWhite, diag::kConsoleKeepBackground);
    SendTwiceNow("r");
    state_.ClearRawArray();
    link_.flags.countdownValue = link_.flags.countdownReload.load();
    while (!link_.flags.IsStopped()) {
        WaitWhilePaused();
        if (link_.flags.IsStopped()) break;
        DecodeNextFrame();
    }
    FinishWorker();
}

void RunController::DecodeNextFrame() {
    FrameQueue::Clock::time_point arrived;
    const auto length = link_.frames.WaitPop(payload_, kDecodeWait, arrived);
    if (!length || *length < 1) return;
    const std::span<const std::uint8_t> payload = std::span(payload_).first(*length);
    // Kept before decoding, because a block's start state must be the state from before its first
    // frame.
    if (keepForRewind_) rewind_.Keep(payload, arrived, state_);
    if (link_.decodedPayloads) link_.decodedPayloads->Publish(payload, arrived);
    decoder_.DecodePayload(payload, arrived);
}

void RunController::BridgeWorker(int modelIndex) {
    if (!bridge_.BridgeStart(modelIndex)) view_.ShowRunning(false);
    bridge_.SendDeviceAddress();
    bridge_.PollOnce();
    state_.ClearRawArray();
    link_.flags.countdownValue = link_.flags.countdownReload.load();
    while (!link_.flags.IsStopped()) {
        WaitWhilePaused();
        if (link_.flags.IsStopped()) break;
        bridge_.PollOnce();
        if (link_.flags.IsStopped()) break;  // the exchange was abandoned
        const std::string line = link_.replies.ReplyText() + "\n";
        console_.Console(line);
        console_.Log(line);
    }
    FinishWorker();
}

void RunController::FinishWorker() {
    // Runs on the worker thread as it ends. The port stays open, for Stop, StopRun or the next
    // Start to find.
    link_.flags.paused = false;
    bridge_.BridgeOff();
    link_.flags.stopped = 1;
    view_.ShowRunning(false);
    view_.EnableControls();
}

}  // namespace nimbra
