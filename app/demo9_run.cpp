// The run, recording and playback as the user drives them, and what the run's threads report back to
// the main window.
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <utility>

#include "app/countdown_sound.h"
#include "app/demo9.h"
#include "app/player_panel.h"
#include "app/port_list.h"
#include "assets/button_faces.h"
#include "diag/exported_printing.h"
#include "settings/settings_location.h"
#include "ui/face_button.h"

namespace nimbra {

// The button faces by their picture numbers.
using namespace assets;

namespace {

// ReportLinkHealth counts only the ticks on which data arrived. Every fifth such tick it prints a
// console line.
constexpr int kHealthLinePeriod = 5;  // seconds between link health lines in the console

}  // namespace

// Both modes add the .dat suffix when the user types none. A cancelled dialog returns an empty
// text.
QString AskForPacketFile(QWidget& parent, FileDialogKind kind) {
    const QString filter = "Packet dat File (*.dat)";
    QFileDialog dialog(&parent, QString(), QString(), filter);
    dialog.setDefaultSuffix("dat");
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (kind == FileDialogKind::SaveRecording) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

PortChoice Demo_9::ChosenPort() {
    PortChoice choice{.portName = portList_->currentText().toStdString(),
                      .baudRate = baudList_->currentText().toInt(),
                      .modelIndex = modelList_->currentIndex()};
    // The simulated port is resolved only while stopped. When that fails, the port name becomes
    // empty and the error is shown, but the choice is still returned.
    if (choice.portName == SimulatedPort::kPortName && services_.link.flags.IsStopped()) {
        std::string error;
        choice.portName = simulatedPort_.Resolve(
            choice.portName, static_cast<Protocol>(services_.link.flags.protocolMode.load()),
            services_.link.flags.portOpen, error);
        if (choice.portName.empty()) ShowError("The simulated device cannot start: " + error);
    }
    return choice;
}

void Demo_9::OnRunClicked() {
    // A run that stops while rewound goes with its kept frames; the next one keeps its own.
    if (player_->IsBrowsing()) {
        player_->Stop();
        keptFrames_.reset();
        if (playerWindow_ != nullptr) playerWindow_->hide();
    }
    // The rewind limits are read at each RUN, so changes in the settings file apply from the next
    // run. The megabyte default is the byte default shifted right by 20, so 67108864 bytes gives
    // 64.
    const SettingsFile& settings = services_.settings;
    const int seconds = settings.GetInt(kRewindSection, kRewindSecondsKey, kDefaultRewindSpan.count());
    const int megabytes =
        settings.GetInt(kRewindSection, kRewindMegabytesKey, static_cast<int>(kDefaultRewindBytes >> 20));
    controller_->SetRewindLimits(RewindLimitsFrom(seconds, megabytes));
    controller_->OnRun(ChosenPort());
}

void Demo_9::SendTwice(const std::string& text) {
    controller_->SendTwice(text);
}

void Demo_9::ShowRecording(bool recording) {
    // The text names the action the next press takes: while recording, it offers Record Off.
    recordButton_->setText(recording ? "Record Off" : "Record On");
    const int face = recording ? kRecordOn : kRecordOff;
    recordButton_->SetFaces(face, face);
    ShowRecordingStatus();
}

void Demo_9::ShowPlaying(bool playing) {
    playButton_->setText(playing ? "Stop" : "Play");
    ApplyEnableControls();
    const int face = playing ? kPlayPlaying : kPlayIdle;
    playButton_->SetFaces(face, face);
}

void Demo_9::OnRecordButton() {
    FrameRecorder& recorder = services_.link.recorder;
    if (recorder.IsOn()) {
        recorder.Stop();
        ShowRecording(false);
        return;
    }
    // A cancelled dialog leaves recording off, and the button shows that.
    const QString file = services_.chooseFile(*this, FileDialogKind::SaveRecording);
    if (!file.isEmpty()) recorder.Start(file.toStdString());
    ShowRecording(!file.isEmpty());
}

void Demo_9::ShowRunning(bool running) {
    OnGuiThread([this, running] {
        if (running) {
            runButton_->SetFaces(kRunRunningUp, kRunRunningDown);
            // std::exchange empties the option as it reads it, so --pause-after pauses only the
            // first run that begins.
            if (pauseAfterRunBegins_)
                PauseAfter(std::chrono::seconds(*std::exchange(pauseAfterRunBegins_, {})));
        } else {
            runButton_->SetFaces(kRunIdleUp, kRunIdleDown);
        }
    });
}

void Demo_9::PauseAfter(std::chrono::seconds delay) {
    // The flags are checked when the timer fires, so a run stopped or paused by then is left
    // alone.
    QTimer::singleShot(delay, this, [this] {
        const RunFlags& flags = services_.link.flags;
        if (!flags.IsStopped() && !flags.paused) OnPause();
    });
}

void Demo_9::ShowPaused(bool paused) {
    OnGuiThread([this, paused] {
        pauseButton_->setText(paused ? "&RESTART" : "&PAUSE");
        pauseButton_->SetFaces(paused ? kPausePaused : kPauseNormal, paused ? kPausePaused : kPauseNormal);
    });
}

void Demo_9::EnableControls() {
    OnGuiThread([this] { ApplyEnableControls(); });
}

void Demo_9::ShowError(const std::string& message) {
    OnGuiThread([this, text = QString::fromStdString(message)] {
        // The same message already on the screen is not shown again. errorBox_ is a QPointer, so
        // it becomes null once a closed box deletes itself.
        if (errorBox_ && errorBox_->text() == text && errorBox_->isVisible()) return;
        auto* box = new QMessageBox(QMessageBox::Warning, "NIMBRA", text, QMessageBox::Ok, this);
        box->setObjectName("errorBox");
        box->setAttribute(Qt::WA_DeleteOnClose);
        errorBox_ = box;
        // open() shows the box without blocking the caller.
        box->open();
    });
}

void Demo_9::ShowCountdown(const std::string& text) {
    OnGuiThread([this, text = QString::fromStdString(text)] { countdownLabel_->setText(text); });
}

void Demo_9::PlayCountdownSound() {
    OnGuiThread([this] { services_.sound.Play(); });
}

// Frames and bytes are per-call deltas: counters at 1000 then 1060 give "60 frames/s". Bad,
// dropped and skipped frames are totals since the start.
void Demo_9::ReportLinkHealth() {
    ShowRecordingStatus();
    const std::uint64_t frames = services_.link.assembler.Counters().framesVerified;
    const std::uint64_t bytes = services_.link.serial.Counters().bytesReceived;
    const FramingCounters& framing = services_.link.assembler.Counters();
    const std::uint64_t bad = framing.BadFrames();
    const std::uint64_t dropped = services_.link.frames.Dropped();
    const std::uint64_t skippedWhilePaused = services_.link.frames.StaleDiscarded();
    const QString health =
        QString("%1 frames/s, %2 bytes/s, %3 bad frames, %4 dropped frames, %5 skipped while paused")
            .arg(frames - lastFrames_)
            .arg(bytes - lastBytes_)
            .arg(bad)
            .arg(dropped)
            .arg(skippedWhilePaused) +
        PaintRates();
    runButton_->setToolTip(health);
    // Compared before the last values are updated, so that an idle link is told apart from one
    // that is receiving.
    const bool receiving = frames != lastFrames_ || bytes != lastBytes_;
    lastFrames_ = frames;
    lastBytes_ = bytes;
    // PaintRates has already run above, so the latencies' next second begins even when no line is
    // printed. A stopped or idle link does not advance the tick count.
    if (services_.link.flags.IsStopped() || !receiving) return;
    if (++healthTicks_ % kHealthLinePeriod == 0) orvel_printf(" link: %s\n", health.toUtf8().constData());
}

}  // namespace nimbra
