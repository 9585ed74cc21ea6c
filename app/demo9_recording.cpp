// What the main window shows of a recording while it runs.
#include <chrono>

#include "app/demo9.h"
#include "diag/exported_printing.h"
#include "ui/face_button.h"

namespace nimbra {

void Demo_9::ShowRecordingStatus() {
    const FrameRecorder& recorder = services_.link.recorder;
    const RecordingStatusReport::Shown shown =
        recordingStatus_.Update(recorder.IsOn(), recorder.Progress(), std::chrono::steady_clock::now());
    recordButton_->setToolTip(QString::fromStdString(shown.tip));
    if (!shown.consoleLine.empty()) orvel_printf(" %s\n", shown.consoleLine.c_str());
}

}  // namespace nimbra
