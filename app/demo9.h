#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/i2c_panel.h"
#include "app/latency_report.h"
#include "app/player_window.h"
#include "app/port_catalogue.h"
#include "app/simulated_port.h"
#include "app/view_kind.h"
#include "link/acquisition_state.h"
#include "link/device_link.h"
#include "link/recording_status.h"
#include "link/replay_player.h"
#include "link/run_controller.h"
#include "settings/settings_file.h"
#include "ui/live_view.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QTimer;

namespace nimbra {

class FaceButton;
class PortList;
class SoundPlayer;

enum class FileDialogKind { SaveRecording, OpenPlayback };
// Asks the user for a packet file; an empty text when the dialog was cancelled.
using FileChooser = std::function<QString(QWidget& parent, FileDialogKind kind)>;
QString AskForPacketFile(QWidget& parent, FileDialogKind kind);

// What the main window works with; the application creates these once.
struct MainWindowServices {
    SettingsFile& settings;
    DeviceLink& link;
    AcquisitionState& state;
    ConsoleOutput& console;
    PortCatalogue& ports;
    SoundPlayer& sound;
    FileChooser chooseFile = AskForPacketFile;
    // Ends the program with the exit code, once the X button's stop and wait are over.
    std::function<void(int exitCode)> endProgram = QCoreApplication::exit;
};

// The main control window: connection choices, run controls, the I2C panel, the command line,
// recording and the replay player, and the boxes that open the live views. Frameless, rounded, dragged
// by its body; every choice is saved the moment it changes.
class Demo_9 final : public QDialog, public RunView, public ReplayPlayerView, private PlayerWindowHost {
    Q_OBJECT
  public:
    explicit Demo_9(MainWindowServices services, QWidget* parent = nullptr);
    ~Demo_9() override;

    // Sends the text, and again 100 ms later, while a run is active; for the views' device commands.
    void SendTwice(const std::string& text);
    void SetViewFactory(ViewKind kind, LiveViewFactory factory);
    // The command line's choices, made through the controls' own handlers once the window is shown,
    // but not saved: they hold for this run only.
    void ApplyStartupOptions(const StartupOptions& options);

    RunController& Controller() { return *controller_; }
    // Each view opened so far, and its own windows that painted: paints and latencies since the start.
    std::vector<ViewLatency> ViewLatencies() const;

    // RunView and ReplayPlayerView: called from any thread, carried out on this window's thread.
    void ShowRunning(bool running) override;
    void ShowPaused(bool paused) override;
    void EnableControls() override;
    void ShowError(const std::string& message) override;
    void ShowCountdown(const std::string& text) override;
    void PlayCountdownSound() override;
    void PlaybackEnded() override;
    void ReplaySought(const CellExtremes& extremes) override;

  public slots:
    // The system close: the views go before the program ends.
    void reject() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void BuildControls();
    void Initialise();
    void FillPortList();
    void ApplyEnableControls();
    void UpdateI2cPanel();
    void ApplyProtocolControls(int protocolMode);
    void OnProtocolChanged(int index);
    void UseProtocol(int protocolMode);
    void OnRunClicked();
    void OnTimerEditChanged(const QString& text);
    void OnMessageClicked(bool checked);
    void OnViewToggled(ViewKind kind, bool checked);
    ViewServices ServicesFor(ViewKind kind);
    // The windows of the views and the player on the screen, which a window opening beside this one
    // avoids covering.
    std::vector<const QWidget*> OpenViewWindows() const;
    // Views and their threads end while the run controller and the link they use are still there.
    void FreeViews();
    void SendCommandLine();
    void ShowRecording(bool recording);
    // The record button's tooltip and, every few seconds, a console line: what is being recorded.
    void ShowRecordingStatus();
    void ShowPlaying(bool playing);
    void OnRecordButton();
    void OnPlayButton();
    // Opens the recording and plays it from `at` in the player window; an unplayable file is said and
    // starts nothing. Played again after its end, its notice is not said on the console again.
    enum class PlayedBefore { No, Yes };
    void StartPlayback(const QString& file, StartupOptions::PlayStart at = {},
                       PlayedBefore playedBefore = PlayedBefore::No);
    void StopPlayback();
    // PAUSE and RESTART, from the main window or the player: one state for both.
    void OnPause();
    void SetPaused(bool paused);
    // Presses PAUSE after the delay, if the run is still on and not paused by then.
    void PauseAfter(std::chrono::seconds delay);
    // After the end, a seek or a play starts the recording again from the frame asked for.
    bool PlaybackOver() const;
    void PlayAgainFrom(std::size_t frame);
    // A paused live run's kept frames in the player window, and back to the live run.
    void BeginRewind();
    void EndRewind();
    void SaveKeptFrames(const QString& file);
    PlayerWindow& OpenPlayerWindow();

    // PlayerWindowHost: the player window's controls.
    ReplayPosition PlayerPosition() const override;
    void PlayerPlayPause() override;
    void PlayerSeek(std::size_t frame) override;
    void PlayerStep(int frames) override;
    void PlayerSpeed(ReplaySpeed speed) override;
    void PlayerLoop(bool loop) override;
    void PlayerViewsPainted() override;
    void PlayerSave() override;
    void OnCloseButton();
    void EndWhenStopped();
    void ReportLinkHealth();
    // " | data 60/s 8/15 ms | array 58/s": the paints of each view on the screen since the last call, a
    // second ago, and the median and 99th percentile of its latencies over the last ten seconds. Begins
    // the latencies' next second.
    QString PaintRates();
    PortChoice ChosenPort();
    template <typename Action>
    void OnGuiThread(Action action);

    MainWindowServices services_;
    // Settings that cannot be saved are told once a run: the user can do nothing more about them.
    std::atomic<bool> saveFailureShown_{false};
    SettingsFile::FailureSubscription saveFailures_;
    I2cPanel i2cPanel_;
    SimulatedPort simulatedPort_;
    std::unique_ptr<RunController> controller_;
    std::unique_ptr<ReplayPlayer> player_;
    PlayerWindow* playerWindow_ = nullptr;
    // The recording in the player, opened again when it is played after its end.
    QString playedFile_;
    std::optional<AcquisitionData> playbackStartState_;
    ReplaySpeed playSpeed_ = ReplaySpeed::One;
    bool playLoop_ = false;
    // While a paused live run is rewound: the state the run paused with, put back when it goes on, and
    // the frames it kept, for Save….
    std::optional<AcquisitionData> liveStateAtPause_;
    std::shared_ptr<const ReplaySource> keptFrames_;
    // Writes kept frames off the user-interface thread; joined before the window goes.
    std::thread saveThread_;
    std::array<LiveViewFactory, kViewKinds> viewFactories_;
    // Each view's latency and its own windows', declared before the views that record into them.
    std::array<PaintLatency, kViewKinds> latencies_;
    std::array<PaintLatency, kViewKinds> ownedWindowsLatencies_;
    std::array<std::unique_ptr<LiveView>, kViewKinds> views_;
    // A port named on the command line stays in the port list for the whole run, and stays picked
    // through the list's refills until the user picks an entry.
    QString commandLinePort_;
    bool commandLinePortPicked_ = false;
    // The command line's --pause-after, until the run it pauses has begun.
    std::optional<int> pauseAfterRunBegins_;
    QPointer<QMessageBox> errorBox_;
    QImage panel_;
    bool consoleOpen_ = false;

    QComboBox* modelList_ = nullptr;
    PortList* portList_ = nullptr;
    QComboBox* baudList_ = nullptr;
    QComboBox* protocolList_ = nullptr;
    FaceButton* runButton_ = nullptr;
    std::array<QCheckBox*, kViewKinds> viewBoxes_{};
    QCheckBox* sixteenBitBox_ = nullptr;
    QCheckBox* messageBox_ = nullptr;
    QCheckBox* timerBox_ = nullptr;
    QLineEdit* timerEdit_ = nullptr;
    QLabel* countdownLabel_ = nullptr;
    std::array<QLineEdit*, I2cPanel::kAddressFields> addressEdits_{};
    QLineEdit* readEdit_ = nullptr;
    QLineEdit* indexEdit_ = nullptr;
    QLineEdit* write1Edit_ = nullptr;
    QLineEdit* write2Edit_ = nullptr;
    FaceButton* sendButton_ = nullptr;
    QLineEdit* commandLine_ = nullptr;
    FaceButton* cmdButton_ = nullptr;
    FaceButton* recordButton_ = nullptr;
    FaceButton* pauseButton_ = nullptr;
    FaceButton* playButton_ = nullptr;
    FaceButton* aboutButton_ = nullptr;
    FaceButton* closeButton_ = nullptr;
    QTimer* countdownTimer_ = nullptr;
    QTimer* healthTimer_ = nullptr;
    std::uint64_t lastFrames_ = 0;
    std::uint64_t lastBytes_ = 0;
    std::array<std::uint64_t, kViewKinds> lastPaints_{};
    std::array<std::uint64_t, kViewKinds> lastOwnedPaints_{};
    int healthTicks_ = 0;
    RecordingStatusReport recordingStatus_;
};

template <typename Action>
void Demo_9::OnGuiThread(Action action) {
    QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

}  // namespace nimbra
