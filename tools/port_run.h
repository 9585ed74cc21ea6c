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

// The recorder opens its file at the first frame; creating it before the run says at once, in the
// user's words, when it cannot be made.
std::optional<std::string> CreateRecordingFile(const std::string& file);

// Turns true on Ctrl-C or SIGTERM once the handlers are installed, so that a run can end cleanly
// (the bridge switched off, the recording closed) instead of being killed.
const std::atomic<bool>& InterruptRequested();
void StopRunsOnInterrupt();

enum class PortRunEnd {
    AsAsked,       // the duration passed, or an interrupt came
    Failed,        // the port could not be opened or failed during the run
    BridgeSilent,  // the bridge board stopped answering
    NoFrames,      // no frame arrived in time
};

struct RunLength {
    double seconds = 0;  // 0: no limit
    // When set, the seconds count from the first frame instead of the start, so that a slow start does
    // not shorten what is recorded; a device that sends no frame within this many seconds ends the run.
    std::optional<double> firstFrameWithinSeconds;
};

// Runs the device on the port until its length has passed, an interrupt comes or the port fails; the
// link's recorder, when started, gets every frame. Problems are printed on standard error, one line
// each, as "nimbra-cli COMMAND: reason". A full receive queue is a warning only: the link keeps
// reading, and the run is still worth having.
PortRunEnd RunOnPort(DeviceLink& link, const PortSettings& settings, RunLength length,
                     std::string_view command);

}  // namespace nimbra::cli
