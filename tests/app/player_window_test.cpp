/*
 * Drives the whole app through Qt Test: a Demo_9 main window over a fake serial device, fed
 * recordings written here with or without their time index. Each slot opens the window, plays or
 * runs through its buttons and keys, and checks the player window's labels, the link's pause and
 * stop flags and the shared acquisition state. ExpectShowing compares that state with what a
 * separate ReplayCursor gives for the same frame, so every seek must leave what playing from the
 * start would. init makes every fixture object anew and cleanup tears them down in order.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <fstream>

#include "app/countdown_sound.h"
#include "app/demo9.h"
#include "app/player_window.h"
#include "link/frame_format.h"
#include "link/record_encoder.h"
#include "link/recording_index.h"
#include "link/recording_source.h"
#include "link/replay_cursor.h"
#include "tests/link/fake_serial_port.h"
#include "tests/link/recording_output.h"
#include "ui/face_button.h"
#include "ui/frameless_window.h"

using namespace nimbra;

namespace {

// Lists one fixed port entry, so the window always has a port to show.
class NoPorts final : public PortCatalogue {
  public:
    std::vector<PortEntry> Ports() override { return {{"fake0", "test port"}}; }
};

class Silence final : public SoundPlayer {
  public:
    void Play() override {}
};

// Twenty frames a second apart make a recording whose last frame is at 19 s, shown as 0:19.
constexpr std::size_t kFrames = 20;
constexpr std::uint64_t kFrameGap = 1'000'000;  // a second between frames: no frame passes unseen

// Frame i holds raw samples that name it, and a touch that moves with it, so that each frame leaves
// its own state.
std::vector<std::int32_t> SamplesOf(std::size_t i) {
    // Twelve samples all 100 + i, with slot i % 12 set to -i; frame 3 reads 100 + 3 everywhere but
    // -3 in slot 3, and the base alone keeps any two frames apart.
    std::vector<std::int32_t> samples(12, static_cast<std::int32_t>(100 + i));
    samples[i % samples.size()] = -static_cast<std::int32_t>(i);
    return samples;
}

// Only frame 0 carries the message, geometry and screen size, so a seek to any later frame must
// still bring them from the start; the touch x is 10 * i wrapped at 800.
std::vector<std::uint8_t> Payload(std::size_t i) {
    const std::vector<std::int32_t> samples = SamplesOf(i);
    const std::vector<TouchPoint> points = {{static_cast<std::int16_t>(10 * i % 800), 20, 3}};
    RecordEncoder encoder;
    if (i == 0) encoder.Message("player").Geometry(2, 4, 3).ScreenSize(2, 800, 480);
    return encoder.RawArrayBlock(samples, 2).TouchReport(points, true).Take();
}

// Writes a recording of `frames` frames, with its time index when asked.
void WriteRecording(const std::string& path, bool withIndex, std::size_t frames) {
    std::ofstream recording(path, std::ios::binary);
    std::ofstream index;
    // The index file, at the path RecordingIndexPath gives, starts with its header before any
    // entry.
    if (withIndex) {
        index.open(RecordingIndexPath(path), std::ios::binary);
        const auto header = EncodeRecordingIndexHeader();
        index.write(reinterpret_cast<const char*>(header.data()),
                    static_cast<std::streamsize>(header.size()));
    }
    // offset is the running sum of encoded frame sizes, so each index entry points at the start of
    // its frame; its time is i * kFrameGap, i seconds.
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const std::vector<std::uint8_t> frame = EncodeFrame(Payload(i));
        recording.write(reinterpret_cast<const char*>(frame.data()),
                        static_cast<std::streamsize>(frame.size()));
        if (withIndex) {
            const auto entry = EncodeRecordingIndexEntry({.offset = offset, .microseconds = i * kFrameGap});
            index.write(reinterpret_cast<const char*>(entry.data()),
                        static_cast<std::streamsize>(entry.size()));
        }
        offset += frame.size();
    }
}

}  // namespace

// Owns the window and every service it is built on; init and Open set the fields up for each slot.
class PlayerWindowTest : public QObject {
    Q_OBJECT

  private:
    // Settings live in the slot's temporary folder; the chooser stub answers save dialogs with
    // saveChoice_ and every other kind with choice_, so a slot sets these before clicking. Waiting
    // for the window to be active lets later key clicks reach it.
    void Open() {
        settings_ = std::make_unique<SettingsFile>((folder_->path() + "/nimbra.ini").toStdString());
        link_ = std::make_unique<DeviceLink>(*backend_);
        window_ = std::make_unique<Demo_9>(
            MainWindowServices{.settings = *settings_,
                               .link = *link_,
                               .state = *state_,
                               .console = console_,
                               .ports = ports_,
                               .sound = sound_,
                               .chooseFile = [this](QWidget&, FileDialogKind kind) {
                                   return kind == FileDialogKind::SaveRecording ? saveChoice_ : choice_;
                               }});
        window_->show();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    // Each kind gets a fixed name in the folder, so writing the same kind twice in one slot
    // overwrites the first.
    QString Recording(bool withIndex, std::size_t frames = kFrames) {
        const QString path = folder_->path() + (withIndex ? "/indexed.dat" : "/plain.dat");
        WriteRecording(path.toStdString(), withIndex, frames);
        return path;
    }
    // Plays the file through the Play button and pauses it at its first frame through the player.
    void PlayPausedAtTheStart(const QString& file, std::size_t frames = kFrames) {
        choice_ = file;
        QTest::mouseClick(window_->findChild<FaceButton*>("playButton"), Qt::LeftButton);
        QVERIFY(Player() != nullptr && Player()->isVisible());
        // The label reads Pause only while playing, so the next click pauses rather than starts
        // playback.
        QTRY_COMPARE(PlayerButton("playPauseButton")->text(), QString("Pause"));
        QTest::mouseClick(PlayerButton("playPauseButton"), Qt::LeftButton);
        QTest::mouseClick(PlayerButton("toStartButton"), Qt::LeftButton);
        QTRY_COMPARE(PlayerText("frameText"), QString("frame 1 of %1").arg(frames));
    }
    PlayerWindow* Player() { return window_->findChild<PlayerWindow*>("playerWindow"); }
    QPushButton* PlayerButton(const char* name) { return Player()->findChild<QPushButton*>(name); }
    QString PlayerText(const char* name) { return Player()->findChild<QLabel*>(name)->text(); }
    QString MainButtonText(const char* name) { return window_->findChild<FaceButton*>(name)->text(); }
    // The state the cursor gives for the frame, as playing the file from its start leaves it.
    AcquisitionData CursorState(const QString& file, std::size_t frame) {
        OpenedRecording opened = OpenRecording(file.toStdString());
        if (!opened.source) qFatal("cannot open %s", qPrintable(file));
        AcquisitionState start;
        start.SetInitialValues();
        ReplayCursor cursor(*opened.source, start.Snapshot());
        ReplayState state;
        std::string problem;
        if (!cursor.StateAfter(frame, state, problem)) qFatal("%s", problem.c_str());
        return state.data;
    }
    // Compares only the fields the frames change or the first frame sets: raw samples, history
    // count and write index, first touch x, message and array columns.
    void ExpectShowing(const QString& file, std::size_t frame) {
        const AcquisitionData shown = state_->Snapshot();
        const AcquisitionData expected = CursorState(file, frame);
        QCOMPARE(shown.rawArray, expected.rawArray);
        QCOMPARE(shown.historyCount, expected.historyCount);
        QCOMPARE(shown.historyWriteIndex, expected.historyWriteIndex);
        QCOMPARE(shown.currentTouch.points[0].x, expected.currentTouch.points[0].x);
        QCOMPARE(shown.deviceMessage, expected.deviceMessage);
        QCOMPARE(shown.geometry.arrayColumns, expected.geometry.arrayColumns);
    }
    // Starts a live run on the fake device and has it decode the first `frames` frames; PAUSE is
    // enabled once this returns.
    void RunLive(std::size_t frames) {
        QTest::mouseClick(window_->findChild<FaceButton*>("runButton"), Qt::LeftButton);
        // Frames are sent only after rr reaches the device, once the run has started.
        QVERIFY(device_->WaitForWritten("rr", std::chrono::seconds(5)));
        for (std::size_t i = 0; i < frames; ++i) device_->Send(EncodeFrame(Payload(i)));
        // Polled up to 10 s until every sent frame is decoded.
        QTRY_VERIFY_WITH_TIMEOUT(state_->Snapshot().framesDecoded >= frames, 10000);
        QTRY_VERIFY(window_->findChild<FaceButton*>("pauseButton")->isEnabled());
    }
    void KeyToPlayer(Qt::Key key) { QTest::keyClick(Player(), key); }
    std::vector<std::int32_t> ShownSamples() {
        const AcquisitionData shown = state_->Snapshot();
        // The first 12 values, the count SamplesOf gives each frame.
        return {shown.rawArray.begin(), shown.rawArray.begin() + 12};
    }

    std::unique_ptr<QTemporaryDir> folder_;
    // Made anew for each test, so that what one test's run wrote is not taken for the next one's.
    std::unique_ptr<testing::FakeDevice> device_;
    // Wraps device_, so it is made after it and destroyed before it.
    std::unique_ptr<testing::FakeBackend> backend_;
    std::unique_ptr<AcquisitionState> state_;
    // Collects what the app prints; init clears it so a count of a notice covers one slot only.
    testing::RecordingOutput console_;
    NoPorts ports_;
    Silence sound_;
    // choice_ answers open dialogs and saveChoice_ save dialogs; both stay empty until a slot sets
    // them.
    QString choice_;
    QString saveChoice_;
    std::unique_ptr<SettingsFile> settings_;
    std::unique_ptr<DeviceLink> link_;
    std::unique_ptr<Demo_9> window_;

  private slots:
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        device_ = std::make_unique<testing::FakeDevice>();
        backend_ = std::make_unique<testing::FakeBackend>(*device_);
        state_ = std::make_unique<AcquisitionState>();
        console_.Clear();
        choice_.clear();
        saveChoice_.clear();
    }
    void cleanup() {
        // Torn down by dependence: the window before the link, state and settings it was given,
        // the backend before the device it wraps, the folder last.
        window_.reset();
        link_.reset();
        settings_.reset();
        state_.reset();
        backend_.reset();
        device_.reset();
        folder_.reset();
    }

    // Each step, key, End, Home and slider move must leave the state a cursor replay to that frame
    // gives; with a second between frames, frame index 1 shows 0:01.000.
    void stepsAndKeysShowWhatPlayingToTheFrameLeaves() {
        Open();
        const QString file = Recording(true);
        PlayPausedAtTheStart(file);
        QCOMPARE(PlayerText("timeText"), QString("0:00.000 of 0:19"));
        QCOMPARE(PlayerText("noticeText"), QString());
        ExpectShowing(file, 0);

        QTest::mouseClick(PlayerButton("stepForwardButton"), Qt::LeftButton);
        QTRY_COMPARE(PlayerText("frameText"), QString("frame 2 of 20"));
        QCOMPARE(PlayerText("timeText"), QString("0:01.000 of 0:19"));
        ExpectShowing(file, 1);
        for (int i = 0; i < 5; ++i) KeyToPlayer(Qt::Key_Right);
        QTRY_COMPARE(PlayerText("frameText"), QString("frame 7 of 20"));
        ExpectShowing(file, 6);
        KeyToPlayer(Qt::Key_Left);
        QTRY_COMPARE(PlayerText("frameText"), QString("frame 6 of 20"));
        ExpectShowing(file, 5);
        QTest::mouseClick(PlayerButton("stepBackButton"), Qt::LeftButton);
        QTRY_COMPARE(PlayerText("frameText"), QString("frame 5 of 20"));
        ExpectShowing(file, 4);
        KeyToPlayer(Qt::Key_End);
        QTRY_COMPARE(PlayerText("frameText"), QString("frame 20 of 20"));
        QCOMPARE(PlayerText("timeText"), QString("0:19.000 of 0:19"));
        // The slider's value is the frame index, 19 for the 20th frame.
        QCOMPARE(Player()->findChild<QSlider*>("positionSlider")->value(), 19);
        ExpectShowing(file, 19);
        KeyToPlayer(Qt::Key_Home);
        QTRY_COMPARE(PlayerText("frameText"), QString("frame 1 of 20"));
        ExpectShowing(file, 0);
        // The slider, moved as by the user, seeks at the window's next tick.
        Player()->findChild<QSlider*>("positionSlider")->setValue(11);
        QTRY_COMPARE(PlayerText("frameText"), QString("frame 12 of 20"));
        ExpectShowing(file, 11);
        // Every move above kept the run paused, and both windows say so.
        QVERIFY(link_->flags.paused);
        QCOMPARE(MainButtonText("pauseButton"), QString("&RESTART"));
    }

    // Playing from the last frame ends at once; the run goes idle yet the player stays open on
    // that frame, and the console logs the end.
    void theEndShowsInThePlayerAndOnTheConsoleAndTheRunIsIdle() {
        Open();
        const QString file = Recording(true);
        PlayPausedAtTheStart(file);
        QTest::mouseClick(PlayerButton("toEndButton"), Qt::LeftButton);
        QTRY_COMPARE(PlayerText("frameText"), QString("frame 20 of 20"));
        QTest::mouseClick(PlayerButton("playPauseButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(PlayerText("statusText"), QString("End of the recording"), 10000);
        QTRY_COMPARE(MainButtonText("playButton"), QString("Play"));
        QVERIFY(link_->flags.IsStopped());
        QVERIFY(Player()->isVisible());
        QCOMPARE(PlayerText("frameText"), QString("frame 20 of 20"));
        QVERIFY2(QString::fromStdString(console_.ConsoleText())
                     .contains("end of the recording", Qt::CaseInsensitive),
                 console_.ConsoleText().c_str());

        // A seek after the end plays again from there.
        KeyToPlayer(Qt::Key_Home);
        // Stop on the main Play button shows the run going again.
        QTRY_COMPARE(MainButtonText("playButton"), QString("Stop"));
        QVERIFY(!link_->flags.IsStopped());
        QCOMPARE(PlayerText("statusText"), QString());
        // Clicking it then stops the run and closes the player.
        QTest::mouseClick(window_->findChild<FaceButton*>("playButton"), Qt::LeftButton);
        QCOMPARE(MainButtonText("playButton"), QString("Play"));
        QVERIFY(!Player()->isVisible());
        QVERIFY(link_->flags.IsStopped());
    }

    // Without an index no time is shown, and the notice about the time index is printed once, not
    // again when play resumes after the end.
    void aRecordingWithoutItsIndexShowsFramesOnlyAndSaysSoOnce() {
        Open();
        // At 12 ms a frame, a minute of frames: it cannot end before the test has paused it.
        constexpr std::size_t kMinuteOfFrames = 5000;
        const QString file = Recording(false, kMinuteOfFrames);
        PlayPausedAtTheStart(file, kMinuteOfFrames);
        QCOMPARE(PlayerText("timeText"), QString());
        const QString notice = PlayerText("noticeText");
        QVERIFY2(notice.contains("time index"), qPrintable(notice));
        const QString console = QString::fromStdString(console_.ConsoleText());
        QCOMPARE(console.count(notice), 1);
        KeyToPlayer(Qt::Key_Right);
        QTRY_COMPARE(PlayerText("frameText"), QString("frame 2 of 5000"));
        ExpectShowing(file, 1);

        // Played again after its end, it says nothing new.
        KeyToPlayer(Qt::Key_End);
        QTRY_COMPARE(PlayerText("frameText"), QString("frame 5000 of 5000"));
        KeyToPlayer(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(PlayerText("statusText"), QString("End of the recording"), 10000);
        KeyToPlayer(Qt::Key_Home);
        QTRY_COMPARE(MainButtonText("playButton"), QString("Stop"));
        QCOMPARE(PlayerText("noticeText"), notice);
        QCOMPARE(QString::fromStdString(console_.ConsoleText()).count(notice), 1);
    }

    // Text that is not a recording brings up the error box with a message; Play stays Play, the
    // link stopped and the player hidden or never made.
    void aFileThatIsNotARecordingIsSaidAndNothingRuns() {
        Open();
        const QString file = folder_->path() + "/notes.dat";
        std::ofstream(file.toStdString()) << "These are my notes, not a recording.\n";
        choice_ = file;
        QTest::mouseClick(window_->findChild<FaceButton*>("playButton"), Qt::LeftButton);
        QTRY_VERIFY(window_->findChild<QMessageBox*>("errorBox") != nullptr);
        QVERIFY(!window_->findChild<QMessageBox*>("errorBox")->text().isEmpty());
        QCOMPARE(MainButtonText("playButton"), QString("Play"));
        QVERIFY(link_->flags.IsStopped());
        QVERIFY(Player() == nullptr || !Player()->isVisible());
    }

    // Only a playing player moves by itself: a still one is looked at a few times a second.
    void aStillPlayerTicksAFewTimesASecondAndAPlayingOneAtTheScreensRate() {
        Open();
        PlayPausedAtTheStart(Recording(true));
        const auto* tick = Player()->findChild<QTimer*>("tickTimer");
        QVERIFY(tick != nullptr);
        QTRY_COMPARE(tick->interval(), PlayerWindow::kStillTickMs);
        QVERIFY(tick->isActive());
        QTest::mouseClick(PlayerButton("playPauseButton"), Qt::LeftButton);
        // Play switches the interval to ScreenTickMs for the player's screen and pause switches it
        // back, each with no wait.
        QCOMPARE(tick->interval(), ScreenTickMs(*Player()));
        QTest::mouseClick(PlayerButton("playPauseButton"), Qt::LeftButton);
        QCOMPARE(tick->interval(), PlayerWindow::kStillTickMs);
        // The main window's pause is the same pause.
        QTest::mouseClick(window_->findChild<FaceButton*>("pauseButton"), Qt::LeftButton);
        // The run is paused here, so the main PAUSE button resumes it and the interval returns to
        // the screen rate.
        QCOMPARE(tick->interval(), ScreenTickMs(*Player()));
    }

    // Each window's pause control toggles the one flag, link_->flags.paused, and the other
    // window's label follows: &RESTART and Play while paused, &PAUSE and Pause while playing.
    void thePauseIsOneStateInBothWindows() {
        Open();
        const QString file = Recording(true);
        PlayPausedAtTheStart(file);
        QTRY_COMPARE(MainButtonText("pauseButton"), QString("&RESTART"));
        QTest::mouseClick(window_->findChild<FaceButton*>("pauseButton"), Qt::LeftButton);
        QTRY_COMPARE(MainButtonText("pauseButton"), QString("&PAUSE"));
        QVERIFY(!link_->flags.paused);
        QTRY_COMPARE(PlayerButton("playPauseButton")->text(), QString("Pause"));
        QTest::mouseClick(window_->findChild<FaceButton*>("pauseButton"), Qt::LeftButton);
        QTRY_COMPARE(PlayerButton("playPauseButton")->text(), QString("Play"));
        QVERIFY(link_->flags.paused);
        KeyToPlayer(Qt::Key_Space);
        QTRY_COMPARE(MainButtonText("pauseButton"), QString("&PAUSE"));
        QTRY_COMPARE(PlayerButton("playPauseButton")->text(), QString("Pause"));
        // A step pauses first, through the same pause.
        KeyToPlayer(Qt::Key_Right);
        QTRY_COMPARE(MainButtonText("pauseButton"), QString("&RESTART"));
        QVERIFY(link_->flags.paused);
    }

    // A start at frame 5 shows frame 5 of 20; a start at 7.5 s, between the frames at 7 s and 8 s,
    // shows frame 8, the one at 7 s. Speeds go in as int because the column is int.
    void theCommandLineStartsWhereAndHowFastAsked_data() {
        QTest::addColumn<bool>("isTime");
        QTest::addColumn<qulonglong>("value");
        QTest::addColumn<int>("speed");
        QTest::addColumn<QString>("frame");
        QTest::newRow("frame 5, quarter speed")
            << false << 5ULL << static_cast<int>(ReplaySpeed::Quarter) << "frame 5 of 20";
        QTest::newRow("at 0:07.5, views' pace")
            << true << 7'500'000ULL << static_cast<int>(ReplaySpeed::AsFastAsViewsPaint) << "frame 8 of 20";
    }
    // Applying the options opens the player on the asked frame, picks the speed in the list and
    // leaves the run going, Stop on the main Play button.
    void theCommandLineStartsWhereAndHowFastAsked() {
        QFETCH(bool, isTime);
        QFETCH(qulonglong, value);
        QFETCH(int, speed);
        QFETCH(QString, frame);
        Open();
        StartupOptions options;
        options.playFile = Recording(true).toStdString();
        options.playAt = StartupOptions::PlayStart{.isTime = isTime, .value = value};
        options.playSpeed = static_cast<ReplaySpeed>(speed);
        window_->ApplyStartupOptions(options);
        QVERIFY(Player() != nullptr && Player()->isVisible());
        QCOMPARE(PlayerText("frameText"), frame);
        QCOMPARE(Player()->findChild<QComboBox*>("speedList")->currentIndex(),
                 SpeedIndex(static_cast<ReplaySpeed>(speed)));
        QCOMPARE(MainButtonText("playButton"), QString("Stop"));
    }

    // A live run of 20 frames, paused, opens the player in Rewind mode on the newest kept frame;
    // steps show earlier kept samples, a save writes them with times, and RESTART brings back the
    // live state.
    void aPausedLiveRunRewindsSavesAndGoesOnLive() {
        Open();
        RunLive(kFrames);
        // Changed apart from the frames, as a view's clearing does: the kept frames cannot give it back.
        state_->ClearTouchHistory();
        const AcquisitionData live = state_->Snapshot();

        QTest::mouseClick(window_->findChild<FaceButton*>("pauseButton"), Qt::LeftButton);
        QVERIFY(Player() != nullptr && Player()->isVisible());
        QCOMPARE(Player()->CurrentMode(), PlayerWindow::Mode::Rewind);
        QCOMPARE(PlayerText("frameText"), QString("frame 20 of 20"));
        QVERIFY2(PlayerText("statusText").contains(" kept, "), qPrintable(PlayerText("statusText")));
        QCOMPARE(PlayerButton("playPauseButton")->text(), QString("Live"));
        QVERIFY(PlayerButton("saveButton")->isVisible());
        // ShownSamples matches SamplesOf for the same index, so frame 20 of 20 shows frame index
        // 19's samples.
        QCOMPARE(ShownSamples(), SamplesOf(kFrames - 1));
        KeyToPlayer(Qt::Key_Left);
        QTRY_COMPARE(PlayerText("frameText"), QString("frame 19 of 20"));
        QCOMPARE(ShownSamples(), SamplesOf(kFrames - 2));
        KeyToPlayer(Qt::Key_Home);
        QTRY_COMPARE(PlayerText("frameText"), QString("frame 1 of 20"));
        QCOMPARE(ShownSamples(), SamplesOf(0));

        saveChoice_ = folder_->path() + "/glitch.dat";
        QTest::mouseClick(PlayerButton("saveButton"), Qt::LeftButton);
        // Polled up to 10 s until the save has reported.
        QTRY_COMPARE_WITH_TIMEOUT(PlayerText("noticeText"), "Saved 20 frames to " + saveChoice_, 10000);
        const OpenedRecording saved = OpenRecording(saveChoice_.toStdString());
        QVERIFY2(saved.source != nullptr, saved.problem.c_str());
        QVERIFY(saved.source->HasRecordedTimes());
        QCOMPARE(saved.source->FrameCount(), kFrames + 1);  // the stream's description first

        // RESTART puts back what the run showed at the pause, and the run goes on live.
        QTest::mouseClick(window_->findChild<FaceButton*>("pauseButton"), Qt::LeftButton);
        QVERIFY(!Player()->isVisible());
        QVERIFY(!link_->flags.paused);
        // The whole touch history array is compared byte for byte with memcmp against the snapshot
        // taken at the pause.
        QCOMPARE(state_->Snapshot().rawArray, live.rawArray);
        QCOMPARE(state_->Snapshot().historyCount, live.historyCount);
        QVERIFY(std::memcmp(state_->Snapshot().touchHistory.data(), live.touchHistory.data(),
                            sizeof live.touchHistory) == 0);
        // Frame index 20, sent after RESTART, must reach the shown state, so the run is live
        // again.
        device_->Send(EncodeFrame(Payload(kFrames)));
        QTRY_COMPARE_WITH_TIMEOUT(ShownSamples(), SamplesOf(kFrames), 10000);
    }

    // A path in a folder that does not exist fails the save: the notice begins Not saved: and no
    // file is left.
    void aSaveThatFailsSaysWhy() {
        Open();
        RunLive(3);
        QTest::mouseClick(window_->findChild<FaceButton*>("pauseButton"), Qt::LeftButton);
        QVERIFY(Player() != nullptr && Player()->isVisible());
        saveChoice_ = folder_->path() + "/no such folder/glitch.dat";
        QTest::mouseClick(PlayerButton("saveButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(PlayerText("noticeText").startsWith("Not saved: "), 10000);
        QVERIFY(!QFile::exists(saveChoice_));
        // The player's Live is RESTART too.
        QTest::mouseClick(PlayerButton("playPauseButton"), Qt::LeftButton);
        QVERIFY(!Player()->isVisible());
        QTRY_COMPARE(MainButtonText("pauseButton"), QString("&PAUSE"));
    }
};

// QTEST_MAIN runs each private slot with init and cleanup around it; the moc include below is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(PlayerWindowTest)
#include "player_window_test.moc"
