// The record button tells what is being recorded, on the main window run against the simulated device.
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/demo9.h"
#include "link/qt_serial_port.h"
#include "tests/support/view_bench.h"
#include "tests/support/wait_until.h"
#include "ui/face_button.h"

namespace nimbra {

namespace {

// Every wait on the simulated device gives up after 10 s.
constexpr int kWaitMs = 10000;

// The frames a record button's tooltip counts, or -1 when it names none.
long long FramesIn(const QString& tip) {
    // Captures the digits and spaces between ", " and " frame(s), ", so "12 345 frames" yields
    // 12345 once the spaces are removed, and "1 frame" matches as well. An empty tip gives -1.
    const QRegularExpressionMatch match = QRegularExpression(R"(, ([\d ]+) frames?, )").match(tip);
    if (!match.hasMatch()) return -1;
    return match.captured(1).remove(' ').toLongLong();
}

}  // namespace

class RecordingStatusWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs once before every test, so no window ever opens the user's settings. settingsFolder_ is
    // a member, which keeps that path alive for the whole run.
    void initTestCase() {
        // Nothing here may reach the user's own settings.
        qputenv("NIMBRA_INI", (settingsFolder_.path() + "/nimbra.ini").toUtf8());
    }

    // Each test gets a fresh bench, link and window. The file dialog is answered with
    // recordingChoice_, and endProgram does nothing, so the window cannot end the test process.
    void init() {
        bench_ = std::make_unique<testing::ViewBench>();
        link_ = std::make_unique<DeviceLink>(backend_);
        window_ = std::make_unique<Demo_9>(
            MainWindowServices{.settings = bench_->settings,
                               .link = *link_,
                               .state = bench_->state,
                               .console = console_,
                               .ports = ports_,
                               .sound = sound_,
                               .chooseFile = [this](QWidget&, FileDialogKind) { return recordingChoice_; },
                               .endProgram = [](int) {}});
        window_->show();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

    // Stops any run still going and waits until the link is idle with its port closed. It then
    // destroys the window before the link and the bench, whose settings and state the window was
    // given.
    void cleanup() {
        if (!window_->Controller().IsIdle() || link_->flags.portOpen) {
            Click("runButton");
            QVERIFY(QTest::qWaitFor(
                [this] { return window_->Controller().IsIdle() && !link_->flags.portOpen; }, kWaitMs));
        }
        window_.reset();
        link_.reset();
        bench_.reset();
    }

    void theRecordButtonsTipNamesTheFileAndCountsItsFrames() {
        recordingChoice_ = bench_->folder.path() + "/run.dat";
        // Before any recording, the tip is empty.
        QCOMPARE(RecordTip(), QString());
        Run();
        Click("recordButton");
        // While recording, the button's text names the action that stops it.
        QCOMPARE(RecordButton()->text(), QString("Record Off"));
        QVERIFY2(RecordTip().startsWith("Recording run.dat: "), qPrintable(RecordTip()));
        QTRY_VERIFY_WITH_TIMEOUT(FramesIn(RecordTip()) > 0, kWaitMs);
        // The tip shows only the file name, not the whole path, followed by a minutes:seconds
        // duration such as "0:03".
        QVERIFY2(RecordTip().contains(QRegularExpression(R"(^Recording run\.dat: \d+:\d\d, )")),
                 qPrintable(RecordTip()));

        // The count follows the recording.
        const long long seen = FramesIn(RecordTip());
        // Waits for a count above the one just read, proving the tip is refreshed while recording.
        QTRY_VERIFY_WITH_TIMEOUT(FramesIn(RecordTip()) > seen, kWaitMs);

        Click("recordButton");
        QCOMPARE(RecordButton()->text(), QString("Record On"));
        QCOMPARE(RecordTip(), QString());
    }

    void aRecordingThatCannotBeWrittenStillStopsWithItsMessage() {
        // Opening /dev/full succeeds on Linux, but every write to it fails with "no space", so the
        // failure only appears once frames are written.
        recordingChoice_ = "/dev/full";
        Run();
        Click("recordButton");
        QTRY_VERIFY_WITH_TIMEOUT(window_->findChild<QMessageBox*>("errorBox") != nullptr, kWaitMs);
        const QString message = window_->findChild<QMessageBox*>("errorBox")->text();
        QVERIFY2(message.startsWith("Recording stopped: cannot write /dev/full"), qPrintable(message));
        // After the failure, the button goes back to its idle text without a click.
        QTRY_COMPARE(RecordButton()->text(), QString("Record On"));
        QVERIFY(!link_->recorder.IsOn());
        QCOMPARE(RecordTip(), QString());
        // The health timer's next refresh does not bring a status back.
        QTest::qWait(1100);
        QCOMPARE(RecordTip(), QString());
    }

  private:
    void Click(const char* name) {
        QTest::mouseClick(window_->findChild<QAbstractButton*>(name), Qt::LeftButton);
    }
    FaceButton* RecordButton() { return window_->findChild<FaceButton*>("recordButton"); }
    QString RecordTip() { return RecordButton()->toolTip(); }
    void Run() {
        Click("runButton");
        // Waits for more than ten decoded frames, so that recording starts on a link that is
        // already delivering data.
        QVERIFY(QTest::qWaitFor([this] { return bench_->state.Snapshot().framesDecoded > 10; }, kWaitMs));
    }

    QTemporaryDir settingsFolder_;
    testing::SimulatedPortOnly ports_;
    testing::NoSound sound_;
    QtSerialPortBackend backend_;
    ProcessConsoleOutput console_;
    std::unique_ptr<testing::ViewBench> bench_;
    std::unique_ptr<DeviceLink> link_;
    // Declared last, so the window is destroyed before the link, backend and services it was
    // given.
    std::unique_ptr<Demo_9> window_;
    QString recordingChoice_;
};

}  // namespace nimbra

QTEST_MAIN(nimbra::RecordingStatusWindowTest)
#include "recording_status_window_test.moc"
