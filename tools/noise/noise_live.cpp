#include "tools/noise/noise_live.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "link/device_link.h"
#include "link/qt_serial_port.h"
#include "tools/port_run.h"
#include "tools/recording_target.h"

namespace nimbra::cli {

namespace {

constexpr int kInterruptCheckMs = 100;
// A streaming device sends its first frame within moments of the run command.
constexpr double kFirstFrameWithinSeconds = 10;

// What the user keeps of a part that ended early: the frames that reached the file, when it is kept.
std::string KeptFrames(std::uint64_t frames, const char* part, const LiveRecording& recording,
                       const std::string& file) {
    const std::string counted = std::to_string(frames) + " " + part + (frames == 1 ? " frame" : " frames");
    if (!recording.keepFiles) return counted + " had been recorded; --save keeps them";
    return counted + " had been recorded and are kept in '" + file + "'";
}

std::optional<LiveFailure> RecordPart(SerialPortBackend& backend, const LiveRecording& recording,
                                      const std::string& file, const char* part) {
    DeviceLink link(backend);
    const PortRunEnd end = RunOnPort(link, recording.port,
                                     {.seconds = recording.durationSeconds,
                                      .firstFrameWithinSeconds = kFirstFrameWithinSeconds,
                                      .frames = recording.maxFrames},
                                     "noise", file);
    const std::uint64_t recorded = link.recorder.FramesWritten();
    if (InterruptRequested()) return LiveFailure("interrupted; nothing measured", false);
    switch (end) {
        case PortRunEnd::AsAsked:
            std::fprintf(stderr, "%llu %s frames recorded\n", static_cast<unsigned long long>(recorded),
                         part);
            return std::nullopt;
        case PortRunEnd::RecordingFailed:
            return LiveFailure(std::string("the ") + part + " frames could not be recorded; nothing measured",
                               false);
        case PortRunEnd::Failed:
            if (recorded == 0) break;
            return "the port failed during the " + std::string(part) +
                   " recording: " + KeptFrames(recorded, part, recording, file) + "; nothing measured";
        case PortRunEnd::BridgeSilent:
        case PortRunEnd::NoFrames:
            break;
    }
    return std::string("no ") + part + " frames could be recorded from the device";
}

// True once the user pressed Enter, or standard input ended (nobody there to press it); false on an
// interrupt. Waits in short steps, as a read would not return for Ctrl-C.
bool WaitForEnter() {
    // Enter typed while the idle frames were recorded must not start the touched ones early.
    if (::isatty(STDIN_FILENO)) ::tcflush(STDIN_FILENO, TCIFLUSH);
    pollfd input{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
    while (!InterruptRequested()) {
        if (::poll(&input, 1, kInterruptCheckMs) <= 0) continue;
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || c == '\n') return true;
    }
    return false;
}

}  // namespace

std::optional<LiveFailure> RecordNoiseFromDevice(const LiveRecording& recording) {
    for (const std::string* file : {&recording.idleFile, &recording.touchedFile}) {
        if (file->empty()) continue;
        if (const auto reason = RecordingTargetProblem(*file)) return LiveFailure(*reason, false);
    }
    HeadlessApplication application;
    StopRunsOnInterrupt();
    QtSerialPortBackend backend;

    std::fprintf(stderr, "hands off: recording the idle panel for %g s; do not touch it\n",
                 recording.durationSeconds);
    if (const auto reason = RecordPart(backend, recording, recording.idleFile, "idle")) return reason;
    if (!recording.touched) return std::nullopt;

    std::fprintf(stderr, "touch: put a finger on the panel, keep it there and press Enter\n");
    if (!WaitForEnter()) return LiveFailure("interrupted; nothing measured", false);
    std::fprintf(stderr, "recording the touched panel for %g s; keep the finger still\n",
                 recording.durationSeconds);
    return RecordPart(backend, recording, recording.touchedFile, "touched");
}

}  // namespace nimbra::cli
