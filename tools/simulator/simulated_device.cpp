/*
 * Runs the device on its own thread, which loops around ppoll on the terminal and on an eventfd
 * that Stop writes to. The timeout ends when the next frame is due or the next delayed reply
 * becomes ready. Each turn reads input, turns it into UART letters or bridge commands with their
 * replies, records the commands, makes the frames now due and writes what the terminal will take.
 * DeviceSession keeps the per-run state on the thread's stack; the owner shares only atomics and
 * the mutex-guarded path and command list with it.
 */
#include "tools/simulator/simulated_device.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <span>

#include "tools/simulator/bridge_command_parser.h"
#include "tools/simulator/bridge_responder.h"
#include "tools/simulator/frame_pacer.h"
#include "tools/simulator/line_pacer.h"
#include "tools/simulator/pending_output.h"
#include "tools/simulator/terminal_baud_rate.h"
#include "tools/simulator/uart_stream.h"

namespace nimbra::sim {

namespace {

using Clock = FramePacer::Clock;

// Splits a duration into whole seconds and leftover nanoseconds for ppoll; e.g. 1.25 s gives {1,
// 250000000}.
timespec ToTimespec(std::chrono::nanoseconds duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    return {static_cast<time_t>(seconds.count()), static_cast<long>((duration - seconds).count())};
}

// What one run of the device thread knows; only that thread touches it.
class DeviceSession {
  public:
    explicit DeviceSession(const SimulatorOptions& options)
        : options_(options),
          started_(Clock::now()),
          stream_(options),
          bridge_(options),
          pacer_(options.framesPerSecond, options.bytesPerSecond) {}

    bool Uart() const { return options_.protocol == SimulatorProtocol::Uart; }

    // A reply goes out when the line at baudRate would have carried it, as from a real bridge board.
    void Receive(std::span<const std::uint8_t> bytes, bool silent, int baudRate,
                 std::vector<std::string>& commands) {
        for (std::uint8_t byte : bytes) {
            if (Uart()) {
                // In UART mode the stream consumes every byte; a byte it returns as a letter is
                // recorded as a one-character command, and nothing is queued as a reply here.
                if (const auto letter = stream_.Receive(byte)) commands.emplace_back(1, *letter);
                continue;
            }
            std::optional<std::string> command = parser_.Feed(byte);
            if (!command) continue;
            // A silent bridge or a full queue still records the command but queues no reply.
            if (!silent && !output_.Full()) {
                const Clock::time_point now = Clock::now();
                // The reply's ready time comes from the line pacer, so replies following one
                // another queue up behind each other on the line.
                const std::string reply = bridge_.ReplyTo(*command, now - started_);
                output_.Push({reply.begin(), reply.end()}, std::nullopt,
                             line_.Schedule(reply.size(), baudRate, now));
            }
            commands.push_back(std::move(*command));
        }
    }

    // Makes the frames that are due; the number of due frames held back because the program had
    // stopped reading.
    std::uint64_t MakeDueFrames() {
        if (!Uart() || !stream_.Streaming()) return 0;
        Clock::time_point now = Clock::now();
        // The first due frame anchors both the pacer and the stream's clock, so frame times count
        // from this moment.
        if (!pacer_.Started()) {
            pacer_.Start(now);
            streamStart_ = now;
        }
        std::uint64_t heldBack = 0;
        while (pacer_.Due(now)) {
            // While the queue is full, a due frame is counted as held back and the pacer still
            // advances by the previous frame's size, so no backlog builds up.
            if (output_.Full()) {
                ++heldBack;
                pacer_.FrameSent(lastFrameBytes_, now);
                continue;
            }
            const std::uint32_t sequence = stream_.NextSequence();
            std::vector<std::uint8_t> frame = stream_.NextFrame(now - streamStart_);
            lastFrameBytes_ = frame.size();
            output_.Push(std::move(frame), sequence);
            pacer_.FrameSent(lastFrameBytes_, now);
        }
        return heldBack;
    }

    // How long after now to wait for input before the next frame is due or the next reply is ready;
    // null when nothing is due. A message ready at now waits for the terminal to take it instead.
    const timespec* Timeout(Clock::time_point now, timespec& storage) const {
        std::optional<Clock::time_point> next;
        if (pacer_.Started()) next = pacer_.NextDue();
        const std::optional<Clock::time_point> ready = output_.NextReady();
        if (ready && *ready > now && (!next || *ready < *next)) next = ready;
        if (!next) return nullptr;
        // A due time already past gives a zero timeout, so ppoll returns at once.
        storage = ToTimespec(std::max(std::chrono::nanoseconds(0), *next - now));
        return &storage;
    }

    PendingOutput& Output() { return output_; }

    void LandFingerNow() {
        stream_.LandFingerNow();
        bridge_.LandFingerNow();
    }

  private:
    // A reference to the owner's options, which stay valid because the thread is joined before the
    // owner is destroyed.
    const SimulatorOptions& options_;
    const Clock::time_point started_;
    UartStream stream_;
    BridgeResponder bridge_;
    BridgeCommandParser parser_;
    FramePacer pacer_;
    LinePacer line_;
    Clock::time_point streamStart_{};
    std::size_t lastFrameBytes_ = 0;
    PendingOutput output_;
};

}  // namespace

SimulatedDevice::SimulatedDevice(SimulatorOptions options) : options_(options) {}

SimulatedDevice::~SimulatedDevice() {
    Stop();
}

bool SimulatedDevice::Start(std::string& error) {
    if (thread_.joinable()) {
        error = "the simulated device is already running";
        return false;
    }
    error = OptionsProblem(options_);
    if (!error.empty()) return false;
    if (!terminal_.Open(error)) return false;
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        error = std::string("eventfd: ") + std::strerror(errno);
        terminal_.Close();
        return false;
    }
    // Counters are reset only here, so after Stop they still show the last run.
    framesSent_ = 0;
    repliesSent_ = 0;
    bytesSent_ = 0;
    framesHeldBack_ = 0;
    lastSequence_ = -1;
    lineBaudRate_ = 0;
    {
        std::lock_guard lock(mutex_);
        devicePath_ = terminal_.ProgramPath();
        commands_.clear();
    }
    // The thread never clears running_; only Stop does, even when the loop ended on its own.
    running_ = true;
    thread_ = std::thread(&SimulatedDevice::Run, this);
    return true;
}

void SimulatedDevice::Stop() {
    if (!thread_.joinable()) return;
    // The write makes the eventfd readable, which ends the thread's ppoll; an interrupted write is
    // retried.
    const std::uint64_t wake = 1;
    while (::write(wakeFd_, &wake, sizeof wake) < 0 && errno == EINTR) {
    }
    // The join comes before the closes, so the thread never polls a closed descriptor.
    thread_.join();
    terminal_.Close();
    ::close(wakeFd_);
    wakeFd_ = -1;
    running_ = false;
    std::lock_guard lock(mutex_);
    devicePath_.clear();
}

std::string SimulatedDevice::DevicePath() const {
    std::lock_guard lock(mutex_);
    return devicePath_;
}

std::optional<std::uint32_t> SimulatedDevice::LastSequence() const {
    // -1 means no frame yet, which lets one 64-bit atomic hold both that state and any 32-bit
    // number.
    const std::int64_t last = lastSequence_.load();
    if (last < 0) return std::nullopt;
    return static_cast<std::uint32_t>(last);
}

std::vector<std::string> SimulatedDevice::ReceivedCommands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void SimulatedDevice::Record(std::vector<std::string>& commands) {
    if (commands.empty()) return;
    std::lock_guard lock(mutex_);
    for (std::string& command : commands) commands_.push_back(std::move(command));
    // Only the newest kKeptCommands stay; e.g. 4100 commands drop the oldest 4.
    if (commands_.size() > kKeptCommands) {
        commands_.erase(commands_.begin(),
                        commands_.begin() + static_cast<std::ptrdiff_t>(commands_.size() - kKeptCommands));
    }
    commands.clear();
}

void SimulatedDevice::Run() {
    const int fd = terminal_.DeviceFd();
    DeviceSession session(options_);
    std::array<std::uint8_t, 4096> input{};
    std::vector<std::string> commands;
    while (true) {
        PendingOutput& output = session.Output();
        // One moment for both decisions, so that a reply becoming ready between them is not missed.
        const Clock::time_point now = Clock::now();
        // POLLOUT is requested only when a message is ready; otherwise a writable terminal would
        // wake ppoll at once, turn after turn.
        const bool writable = output.ReadyAt(now);
        pollfd fds[2] = {{wakeFd_, POLLIN, 0},
                         {fd, static_cast<short>(POLLIN | (writable ? POLLOUT : 0)), 0}};
        timespec timeoutStorage{};
        if (::ppoll(fds, 2, session.Timeout(now, timeoutStorage), nullptr) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Any event on the eventfd means Stop was called.
        if (fds[0].revents != 0) break;
        // exchange takes the request exactly once and lands the finger in the stream and the
        // bridge at the same turn.
        if (landFinger_.exchange(false)) session.LandFingerNow();
        if ((fds[1].revents & POLLIN) != 0) {
            const ssize_t count = ::read(fd, input.data(), input.size());
            // End of file or a hard error ends the loop; EAGAIN and EINTR fall through to the
            // writing below.
            if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) break;
            if (count > 0) {
                // The rate is read again each time input arrives, because the program can change
                // its end's settings while it holds the port open.
                const int baudRate = TerminalBaudRate(fd);
                lineBaudRate_ = baudRate;
                session.Receive(std::span(input.data(), static_cast<std::size_t>(count)), silent_.load(),
                                baudRate, commands);
            }
        } else if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            break;
        }
        // Recording comes before WriteTo below, so a command is visible before its reply leaves.
        Record(commands);
        framesHeldBack_ += session.MakeDueFrames();
        const PendingOutput::Written written = output.WriteTo(fd);
        bytesSent_ += written.bytes;
        framesSent_ += written.frames;
        repliesSent_ += written.replies;
        if (written.lastSequence) lastSequence_ = *written.lastSequence;
        // A write error other than try-again ends the thread, as a hangup does.
        if (written.failed) break;
    }
}

}  // namespace nimbra::sim
