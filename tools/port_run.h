#pragma once

#include <QCoreApplication>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "link/device_link.h"
#include "tools/port_settings.h"

namespace nimbra::cli {

// Qt's serial port needs an application object in the process, for as long as ports are used.
class HeadlessApplication {
  public:
    HeadlessApplication() : application_(argc_, argv_) {}

  private:
    int argc_ = 1;
    char name_[11] = "nimbra-cli";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication application_;
};

// Turns true on Ctrl-C, SIGTERM or SIGHUP (a closed terminal or SSH session) once the handlers are
// installed, so that a run can end cleanly (the bridge switched off, the recording closed, the
// statistics printed) instead of being killed. A signal that was ignored when the tool started (nohup)
// stays ignored.
const std::atomic<bool>& InterruptRequested();
void StopRunsOnInterrupt();

enum class PortRunEnd {
    AsAsked,          // the duration passed, or an interrupt came
    Failed,           // the port could not be opened or failed during the run
    BridgeSilent,     // the bridge board did not answer within its reply time-out
    NoFrames,         // no frame arrived in time
    RecordingFailed,  // the recording could not be created or written
};

struct RunLength {
    double seconds = 0;  // 0: no limit
    // When set, the seconds count from the first frame instead of the start, so that a slow start does
    // not shorten what is recorded; a device that sends no frame within this many seconds ends the run.
    std::optional<double> firstFrameWithinSeconds;
    // When not 0, the run ends once this many frames arrived and were decoded; later ones are ignored.
    std::uint64_t frames = 0;
    // When set, the run ends once it turns true: an output of the run that cannot be written any more.
    const std::atomic<bool>* outputFailed = nullptr;
};

// Runs the device on the port until its length has passed, an interrupt comes or the port fails.
// With a recording file, every frame is recorded there by the link's recorder, which creates the file
// at the first frame; a recording that cannot be created or written ends the run, as what was asked
// for can no longer be had. Problems are printed on standard error, one line each, as
// "nimbra-cli COMMAND: reason". A full receive queue is a warning only: the link keeps reading, and
// the run is still worth having.
PortRunEnd RunOnPort(DeviceLink& link, const PortSettings& settings, RunLength length,
                     std::string_view command, const std::string& recordingFile = {});

}  // namespace nimbra::cli
