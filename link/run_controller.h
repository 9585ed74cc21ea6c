#pragma once

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "link/acquisition_state.h"
#include "link/bridge_protocol.h"
#include "link/console_output.h"
#include "link/device_link.h"
#include "link/frame_decoder.h"
#include "link/rewind_buffer.h"
#include "link/run_view.h"
#include "link/task_queue.h"
#include "link/text_sender.h"

namespace nimbra {

struct PortChoice {
    std::string portName;
    int baudRate = 115200;
    int modelIndex = 0;
};

inline constexpr const char* kNoPortMessage = "Error: Check your Comport";
inline constexpr const char* kOpenFailedMessage = "The initialization of COM port was failed!!!";
inline constexpr const char* kQueueFullMessage = "m_QueueRead FULL!";

// Starts, pauses and stops acquisition runs. Requests that wait for the device (start, stop, the
// repeated one-letter commands) are carried out in order on the controller's own thread, so no caller
// ever waits for them; one worker thread drives each run: the UART worker decodes frames, the bridge
// worker polls the bridge board.
class RunController : public TextSender {
  public:
    RunController(DeviceLink& link, AcquisitionState& state, RunView& view, ConsoleOutput& console);
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;
    // Stops a run as RUN would and waits for its threads.
    ~RunController() override;

    // RUN: starts a run when none is active, otherwise stops it. Ignored while a stop is in progress:
    // the run was asked to stop already, and a second click on the STOP face must not start a new one.
    void OnRun(PortChoice choice);
    // Stops as RUN's stop does, whatever the state: also closes a port left open by a run that ended
    // by itself. For the program's end, which must never start a run.
    void StopRun();
    // From a RUN that stops until the run has stopped (the bridge is switched off first).
    bool StopInProgress() const { return stopping_.load(); }
    // PAUSE and RESTART. Frames that arrive while paused are discarded, not decoded at RESTART.
    void OnPause();
    // The once-a-second countdown, on the user-interface thread.
    void CountdownTick(bool timerChecked);
    // Writes the text while the port is open; nothing otherwise.
    void SendText(std::string_view text) override;
    bool CanSend() const override;
    // Sends the text, and again 100 ms later, while a run is active.
    void SendTwice(std::string text);
    // Waits until every request made so far has been carried out (not from a RunView call).
    void WaitUntilIdle();
    // True when every request made so far has been carried out.
    bool IsIdle() { return tasks_.IsIdle(); }

    BridgeProtocol& Bridge() { return bridge_; }

    // The frames of live UART runs kept for rewinding, within these limits; none when not set (the
    // default). Taken by the next run that starts.
    void SetRewindLimits(std::optional<RewindLimits> limits);
    // What the running or last UART run decoded lately; emptied when a run starts. Frames that arrive
    // while paused are discarded before decoding, so a paused run's buffer does not change.
    RewindBuffer& Rewind() { return rewind_; }

  private:
    void Start(const PortChoice& choice);
    void Stop();
    void StopNow();
    bool OpenPort(const PortChoice& choice);
    void ClosePort();
    void SendTwiceNow(std::string_view text);
    void UartWorker();
    // Waits a while for a frame; keeps it for rewinding and decodes it.
    void DecodeNextFrame();
    void BridgeWorker(int modelIndex);
    void FinishWorker();
    void WaitWhilePaused();
    void JoinWorker();
    void OnPortFailed(const std::string& reason);

    DeviceLink& link_;
    AcquisitionState& state_;
    RunView& view_;
    ConsoleOutput& console_;
    FrameDecoder decoder_;
    BridgeProtocol bridge_;
    RewindBuffer rewind_;
    std::optional<RewindLimits> rewindLimits_;              // touched only on the controller's thread
    bool keepForRewind_ = false;                            // set before the worker starts
    std::array<std::uint8_t, kMaxPayloadBytes> payload_{};  // the UART worker's
    std::thread worker_;                                    // touched only on the controller's thread
    std::atomic<bool> queueFullShown_{false};
    std::atomic<bool> stopping_{false};
    TaskQueue tasks_;  // last, so its thread ends before the members it uses
};

}  // namespace nimbra
