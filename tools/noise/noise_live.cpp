#include "tools/noise/noise_live.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "link/device_link.h"
#include "link/qt_serial_port.h"
#include "tools/port_run.h"

namespace nimbra::cli {

namespace {

constexpr int kInterruptCheckMs = 100;
// A streaming device sends its first frame within moments of the run command.
constexpr double kFirstFrameWithinSeconds = 10;

std::optional<std::string> RecordPart(SerialPortBackend& backend, const LiveRecording& recording,
                                      const std::string& file, const char* part) {
    DeviceLink link(backend);
    std::mutex mutex;
    std::optional<std::string> writeFailure;
    link.recorder.SetWriteFailedHandler([&](const std::string& reason) {
        std::lock_guard lock(mutex);
        writeFailure = reason;
    });
    link.recorder.Start(file);
    const PortRunEnd end = RunOnPort(
        link, recording.port,
        {.seconds = recording.durationSeconds, .firstFrameWithinSeconds = kFirstFrameWithinSeconds}, "noise");
    link.recorder.Stop();
    if (InterruptRequested()) return "interrupted; nothing measured";
    if (end != PortRunEnd::AsAsked)
        return std::string("no ") + part + " frames could be recorded from the device";
    std::lock_guard lock(mutex);
    if (writeFailure) return *writeFailure;
    std::fprintf(stderr, "%llu %s frames recorded\n",
                 static_cast<unsigned long long>(link.recorder.FramesWritten()), part);
    return std::nullopt;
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

std::optional<std::string> RecordNoiseFromDevice(const LiveRecording& recording) {
    for (const std::string* file : {&recording.idleFile, &recording.touchedFile}) {
        if (file->empty()) continue;
        if (const auto reason = CreateRecordingFile(*file)) return reason;
    }
    HeadlessApplication application;
    StopRunsOnInterrupt();
    QtSerialPortBackend backend;

    std::fprintf(stderr, "hands off: recording the idle panel for %g s; do not touch it\n",
                 recording.durationSeconds);
    if (const auto reason = RecordPart(backend, recording, recording.idleFile, "idle")) return reason;
    if (!recording.touched) return std::nullopt;

    std::fprintf(stderr, "touch: put a finger on the panel, keep it there and press Enter\n");
    if (!WaitForEnter()) return "interrupted; nothing measured";
    std::fprintf(stderr, "recording the touched panel for %g s; keep the finger still\n",
                 recording.durationSeconds);
    return RecordPart(backend, recording, recording.touchedFile, "touched");
}

}  // namespace nimbra::cli
