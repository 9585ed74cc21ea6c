#pragma once

#include <chrono>
#include <string>

#include "link/frame_recorder.h"

namespace nimbra {

// "Recording run.dat: 0:12, 1 234 frames, 1.4 MB": the file's name, the time since its first frame,
// the frames in it and its size; "Recording run.dat: waiting for the first frame" before that.
std::string RecordingStatusText(const RecordingProgress& progress, std::chrono::steady_clock::time_point now);

// What the main window shows of a recording, brought up to date about once a second: the record
// button's tooltip, and a console line every few seconds of recording.
class RecordingStatusReport {
  public:
    static constexpr int kConsoleLinePeriod = 5;  // updates between console lines

    struct Shown {
        std::string tip;          // empty while not recording
        std::string consoleLine;  // empty when no line is due
    };

    Shown Update(bool recording, const RecordingProgress& progress,
                 std::chrono::steady_clock::time_point now);

  private:
    int updates_ = 0;
};

}  // namespace nimbra
