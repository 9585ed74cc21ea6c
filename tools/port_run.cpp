/*
 * Drives one headless device run over a serial port and maps how it ended to a PortRunEnd.
 * RunOnPort gives a RunController a view that only notes start, end and errors, then starts the
 * run. It polls every 20 ms until the run ends or an interrupt comes, the recording or an output
 * fails, no first frame arrives in time, or the duration or frame count is reached. Afterwards it
 * stops the run if it is still going, waits until idle, and picks one outcome: recording failure,
 * port error, no frames, bridge silence, then as asked. The signal handler only sets an atomic
 * flag that the loop reads.
 */
#include "tools/port_run.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "link/acquisition_state.h"
#include "link/console_output.h"
#include "link/run_controller.h"
#include "tools/recording_target.h"

namespace nimbra::cli {

namespace {

// Written from a signal handler and read by the polling loop, hence atomic.
std::atomic<bool> interrupted{false};

void OnSignal(int) {
    interrupted = true;
}

// What the run shows: errors on standard error; the start and end of the run for the wait below.
class HeadlessRunView final : public RunView {
  public:
    explicit HeadlessRunView(std::string_view command) : command_(command) {}

    void ShowRunning(bool running) override {
        // ended_ turns true only after a start was seen, so a stop reported before the run began
        // is not taken as its end.
        if (running) {
            started_ = true;
        } else if (started_) {
            ended_ = true;
        }
    }
    void ShowPaused(bool) override {}
    void EnableControls() override {}
    void ShowError(const std::string& message) override {
        std::lock_guard lock(mutex_);
        // Printed without setting failed_, so a full queue does not change the run's outcome.
        if (message == kQueueFullMessage) {
            std::fprintf(stderr,
                         "nimbra-cli %s: the receive queue was full and received bytes were dropped\n",
                         command_.c_str());
            return;
        }
        std::string oneLine = message;
        // Newlines are flattened so each problem takes one line of standard error.
        for (char& c : oneLine)
            if (c == '\n') c = ' ';
        std::fprintf(stderr, "nimbra-cli %s: %s\n", command_.c_str(), oneLine.c_str());
        failed_ = true;
    }
    void ShowCountdown(const std::string&) override {}
    void PlayCountdownSound() override {}

    bool Started() const { return started_; }
    bool Ended() const { return ended_; }
    bool Failed() const { return failed_; }

  private:
    const std::string command_;
    std::mutex mutex_;
    std::atomic<bool> started_{false};
    std::atomic<bool> ended_{false};
    std::atomic<bool> failed_{false};
};

// Watches the link's recorder through a run: its write-failed handler, and the opens that failed.
// The handler runs on the serial reader thread and may outlive the watch by a call already under way,
// so what it sets is shared.
class RecordingWatch {
  public:
    RecordingWatch(FrameRecorder& recorder, const std::string& file) : recorder_(recorder), file_(file) {
        if (file_.empty()) return;
        // The lambda captures a copy of the shared pointer rather than this, so a late call writes
        // into state it co-owns.
        recorder_.SetWriteFailedHandler([reason = writeFailure_](const std::string& text) {
            std::lock_guard lock(reason->mutex);
            reason->text = text;
        });
        // Counting from the current total keeps open failures of earlier runs on the same recorder
        // from counting against this one.
        openFailuresBefore_ = recorder_.OpenFailures();
        recorder_.Start(file_);
    }
    ~RecordingWatch() {
        if (file_.empty()) return;
        recorder_.Stop();
        recorder_.SetWriteFailedHandler({});
    }
    RecordingWatch(const RecordingWatch&) = delete;
    RecordingWatch& operator=(const RecordingWatch&) = delete;

    bool Failed() const {
        // A changed open-failure count catches a file that could not be created; a recorder that
        // is no longer on catches a failure during the run.
        return !file_.empty() && (recorder_.OpenFailures() != openFailuresBefore_ || !recorder_.IsOn());
    }
    // Why the recording failed, in the user's words.
    std::string Reason() const {
        {
            std::lock_guard lock(writeFailure_->mutex);
            if (!writeFailure_->text.empty()) return writeFailure_->text;
        }
        // Without a reported write error, the target path is checked again for a specific reason,
        // with a generic message as fallback.
        return RecordingTargetProblem(file_).value_or("cannot create '" + file_ + "'");
    }

  private:
    struct SharedReason {
        std::mutex mutex;
        std::string text;
    };
    FrameRecorder& recorder_;
    const std::string file_;
    std::shared_ptr<SharedReason> writeFailure_ = std::make_shared<SharedReason>();
    std::uint64_t openFailuresBefore_ = 0;
};

void PrintProblem(std::string_view command, const std::string& problem) {
    std::fprintf(stderr, "nimbra-cli %.*s: %s\n", static_cast<int>(command.size()), command.data(),
                 problem.c_str());
}

}  // namespace

const std::atomic<bool>& InterruptRequested() {
    return interrupted;
}

void StopRunsOnInterrupt() {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored by whoever started the tool stays ignored: nohup must keep a run going
        // after the terminal closes, and a background job of a script ignores Ctrl-C.
        struct sigaction current {};
        // Passing a null new action only reads the current disposition, so nothing is changed for
        // a signal that is skipped.
        if (::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        std::signal(signalNumber, OnSignal);
    }
}

PortRunEnd RunOnPort(DeviceLink& link, const PortSettings& settings, RunLength length,
                     std::string_view command, const std::string& recordingFile) {
    AcquisitionState state;
    state.SetInitialValues();
    HeadlessRunView view(command);
    ProcessConsoleOutput output;
    RunController controller(link, state, view, output);
    link.flags.protocolMode = static_cast<int>(settings.protocol);

    using Clock = std::chrono::steady_clock;
    const auto seconds = [](double count) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(count));
    };
    const PortChoice choice{settings.port, settings.baudRate, settings.model};
    const Clock::time_point started = Clock::now();
    std::optional<Clock::time_point> deadline;
    // Without firstFrameWithinSeconds, the deadline counts from the start; with it, the loop sets
    // the deadline at the first verified frame.
    if (!length.firstFrameWithinSeconds) deadline = started + seconds(length.seconds);
    bool noFrames = false;
    if (length.frames > 0) link.assembler.StopAfterFrames(length.frames);
    const RecordingWatch recording(link.recorder, recordingFile);
    controller.OnRun(choice);
    controller.WaitUntilIdle();
    const auto outputFailed = [&length] { return length.outputFailed && *length.outputFailed; };
    while (view.Started() && !view.Ended() && !interrupted && !recording.Failed() && !outputFailed()) {
        const Clock::time_point now = Clock::now();
        // Example: seconds 10 with firstFrameWithinSeconds 5 ends with noFrames if no frame has
        // come by 5 s, while a first frame at 2 s sets the deadline to 12 s.
        if (!deadline && link.assembler.Counters().framesVerified > 0)
            deadline = now + seconds(length.seconds);
        if (!deadline && now >= started + seconds(*length.firstFrameWithinSeconds)) {
            noFrames = true;
            break;
        }
        // With seconds 0 there is no limit, so even a set deadline never ends the loop.
        if (deadline && length.seconds > 0 && now >= *deadline) break;
        // The last frame is decoded by the time the queue is empty and the worker is stopped.
        if (length.frames > 0 && link.assembler.Counters().framesVerified >= length.frames &&
            link.frames.Size() == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Read before this code stops the run, because that stop would also mark the view ended and
    // look like a bridge that fell silent.
    const bool endedByItself = view.Ended();
    // The same call that started the run is made again to stop it, and only while the link is not
    // stopped yet.
    if (!link.flags.IsStopped()) controller.OnRun(choice);
    controller.WaitUntilIdle();
    // The outcomes are checked in this order, so a recording failure wins over a port error
    // reported during the same stop.
    if (recording.Failed()) {
        PrintProblem(command, recording.Reason() + "; the run was stopped");
        return PortRunEnd::RecordingFailed;
    }
    if (view.Failed()) return PortRunEnd::Failed;
    if (noFrames) {
        std::fprintf(
            stderr,
            "nimbra-cli %.*s: no frame arrived from the device within %g s: check the port, its baud "
            "rate, and that the device streams frames (UART mode)\n",
            static_cast<int>(command.size()), command.data(), *length.firstFrameWithinSeconds);
        return PortRunEnd::NoFrames;
    }
    if (endedByItself) {
        PrintProblem(command, "the bridge board stopped answering: no reply within " +
                                  std::to_string(BridgeProtocol::kReplyTimeout.count() / 1000) +
                                  " s; the run was stopped");
        return PortRunEnd::BridgeSilent;
    }
    return PortRunEnd::AsAsked;
}

}  // namespace nimbra::cli
