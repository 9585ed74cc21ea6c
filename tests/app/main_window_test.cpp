#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/countdown_sound.h"
#include "app/demo9.h"
#include "app/face_button.h"
#include "app/simulated_port.h"
#include "diag/console_log.h"
#include "diag/console_window.h"
#include "link/qt_serial_port.h"
#include "settings/settings_location.h"
#include "tests/link/fake_serial_port.h"

using namespace nimbra;

namespace {

class ListedPorts final : public PortCatalogue {
  public:
    std::vector<PortEntry> Ports() override { return ports; }
    std::vector<PortEntry> ports;
};

class CountingSound final : public SoundPlayer {
  public:
    void Play() override { ++plays; }
    int plays = 0;
};

// A live view that only remembers what the main window asked of it.
class FakeView final : public LiveView {
  public:
    explicit FakeView(QWidget& owner) : window_(&owner, Qt::Window) { window_.resize(200, 100); }
    QWidget& Window() override { return window_; }
    void StartStop() override {
        running_ = !running_;
        ++startStops;
    }
    void SetRunning(bool running) override { running_ = running; }
    bool WantsLineMode() const override { return lineMode; }
    bool running_ = false;
    int startStops = 0;
    bool lineMode = false;

  private:
    QWidget window_;
};

std::uint64_t FramesDecoded(const AcquisitionState& state) {
    return state.Read([](const AcquisitionData& data) { return data.framesDecoded; });
}

// Share of the image's pixels near the colour.
double ShareOf(const QImage& image, QColor colour) {
    int near = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 60 && std::abs(pixel.green() - colour.green()) < 60 &&
                std::abs(pixel.blue() - colour.blue()) < 60)
                ++near;
        }
    return static_cast<double>(near) / (image.width() * image.height());
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    // A window on a fake port ("fake0") or, with useRealPorts, on real ports and the simulated device.
    void Open(bool useRealPorts = false) {
        settings_ = std::make_unique<SettingsFile>((bench_->folder.path() + "/nimbra.ini").toStdString());
        link_ =
            std::make_unique<DeviceLink>(useRealPorts ? static_cast<SerialPortBackend&>(bench_->qtBackend)
                                                      : static_cast<SerialPortBackend&>(bench_->fakeBackend));
        bench_->ports.ports = {{useRealPorts ? SimulatedPort::kPortName : "fake0", "test port"}};
        window_ = std::make_unique<Demo_9>(MainWindowServices{
            *settings_, *link_, bench_->state, bench_->console, bench_->ports, bench_->sound,
            [this](QWidget&, FileDialogKind kind) {
                return kind == FileDialogKind::SaveRecording ? recordingChoice_ : playbackChoice_;
            }});
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    template <typename Widget>
    Widget* Find(const char* name) {
        auto* widget = window_->findChild<Widget*>(name);
        if (widget == nullptr) qFatal("no control named %s", name);
        return widget;
    }
    FaceButton* Button(const char* name) { return Find<FaceButton>(name); }
    int Saved(const char* key) { return settings_->GetInt(kNimbraSection, key, -12345); }
    void Choose(const char* list, int index) {
        auto* combo = Find<QComboBox>(list);
        combo->setFocus();
        while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
    }
    void Click(const char* name) { QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton); }
    QMessageBox* ErrorBox() { return window_->findChild<QMessageBox*>("errorBox"); }
    void WaitForRunFace(int face) { QTRY_COMPARE_WITH_TIMEOUT(Button("runButton")->UpFace(), face, 10000); }

    // Everything a test works with, made anew for each test.
    struct Bench {
        QTemporaryDir folder;
        testing::FakeDevice device;
        testing::FakeBackend fakeBackend{device};
        QtSerialPortBackend qtBackend;
        AcquisitionState state;
        ProcessConsoleOutput console;
        ListedPorts ports;
        CountingSound sound;
    };
    std::unique_ptr<Bench> bench_;
    std::unique_ptr<SettingsFile> settings_;
    std::unique_ptr<DeviceLink> link_;
    QString recordingChoice_;
    QString playbackChoice_;
    std::unique_ptr<Demo_9> window_;

  private slots:
    void init() {
        bench_ = std::make_unique<Bench>();
        recordingChoice_.clear();
        playbackChoice_.clear();
        diag::SetConsoleOpener(diag::ConsoleWindow::OpenConsoleWindow);
    }
    void cleanup() {
        window_.reset();
        link_.reset();
        diag::ConsoleWindow::CloseConsoleWindow();
        bench_.reset();
    }

    void startsWithTheDefaultsWhenThereIsNoSettingsFile() {
        Open();
        QCOMPARE(Find<QComboBox>("modelList")->currentText(), QString("NIMBRA"));
        QCOMPARE(Find<QComboBox>("portList")->currentIndex(), 0);
        QCOMPARE(Find<QComboBox>("baudList")->currentText(), QString("115200"));
        QCOMPARE(Find<QComboBox>("protocolList")->currentText(), QString("UART"));
        const char* addresses[] = {"address1", "address2", "address3", "address4", "address5"};
        const char* shown[] = {"8e", "80", "81", "82", "83"};
        for (int i = 0; i < 5; ++i) QCOMPARE(Find<QLineEdit>(addresses[i])->text(), QString(shown[i]));
        QCOMPARE(Find<QLineEdit>("readEdit")->text(), QString("8"));
        QVERIFY(!Find<QCheckBox>("timerBox")->isChecked());
        QCOMPARE(Find<QLineEdit>("timerEdit")->text(), QString("10"));
        QCOMPARE(Find<QLabel>("countdownLabel")->text(), QString("10"));
        QVERIFY(Find<QCheckBox>("sixteenBitBox")->isEnabled());
        QVERIFY(!Find<QCheckBox>("sixteenBitBox")->isChecked());
        QVERIFY(!Find<QCheckBox>("fiveVoltBox")->isVisible());
        QCOMPARE(window_->windowTitle(), QString("NIMBRA"));
        QCOMPARE(window_->size(), QSize(492, 284));
        // Filling the fields counts as typing into them: they are saved back at once.
        QCOMPARE(Saved("addr_7bit"), 142);
        QCOMPARE(Saved("addr_7bit5"), 131);
        QCOMPARE(Saved("7bitByte"), 8);
        QCOMPARE(Saved("dataTimerEdit"), 10);
        QCOMPARE(link_->flags.countdownReload.load(), 10);
        QVERIFY(link_->flags.IsStopped());
    }

    void savesEachChoiceTheMomentItChanges() {
        Open();
        Choose("baudList", 10);
        QCOMPARE(Saved("BaudRate"), 10);
        Choose("protocolList", 2);
        QCOMPARE(Saved("protocolCombo"), 2);
        QCOMPARE(link_->flags.protocolMode.load(), 2);
        QTest::mouseClick(Find<QCheckBox>("sixteenBitBox"), Qt::LeftButton);
        QCOMPARE(Saved("16Bit"), 1);
        QTest::mouseClick(Find<QCheckBox>("timerBox"), Qt::LeftButton);
        QCOMPARE(Saved("dataTimerCheck"), 1);
        auto* address2 = Find<QLineEdit>("address2");
        Choose("protocolList", 1);
        address2->selectAll();
        QTest::keyClicks(address2, "1A");
        QCOMPARE(Saved("addr_7bit2"), 26);
        QCOMPARE(link_->i2c.addr7bit2.load(), 26);
        Choose("protocolList", 2);
        auto* read = Find<QLineEdit>("readEdit");
        read->selectAll();
        QTest::keyClicks(read, "16");
        QCOMPARE(Saved("7bitByte"), 16);
        auto* write1 = Find<QLineEdit>("write1");
        auto* write2 = Find<QLineEdit>("write2");
        write1->selectAll();
        QTest::keyClicks(write1, "12");
        write2->selectAll();
        QTest::keyClicks(write2, "34");
        Click("sendButton");
        QCOMPARE(Saved("7bitWrite1"), 0x12);
        QCOMPARE(link_->i2c.TakePendingWrite(), std::make_pair(0x12, 0x34));

        window_.reset();
        Open();
        QCOMPARE(Find<QComboBox>("baudList")->currentText(), QString("500000"));
        QCOMPARE(Find<QLineEdit>("address2")->text(), QString("1a"));
        QVERIFY(Find<QCheckBox>("sixteenBitBox")->isChecked());
    }

    void theTimerEditNeverGoesBelowOneSecond_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("saved");
        QTest::newRow("zero") << "0"
                              << "01" << 1;
        QTest::newRow("cleared") << ""
                                 << "01" << 1;
        QTest::newRow("five") << "5"
                              << "05" << 5;
        QTest::newRow("twelve") << "12"
                                << "12" << 12;
    }
    void theTimerEditNeverGoesBelowOneSecond() {
        QFETCH(QString, typed);
        QFETCH(QString, label);
        QFETCH(int, saved);
        Open();
        auto* edit = Find<QLineEdit>("timerEdit");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, typed);
        QCOMPARE(Find<QLabel>("countdownLabel")->text(), label);
        QCOMPARE(Saved("dataTimerEdit"), saved);
        QCOMPARE(link_->flags.countdownReload.load(), saved);
    }

    void theProtocolEnablesExactlyItsControls_data() {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QList<bool>>(
            "enabled");  // 16Bit, command line, CMD, ADDR1, ADDR2..5, READ, WRITE, SEND
        QTest::addColumn<int>("cmdFace");
        QTest::addColumn<int>("sendFace");
        QTest::newRow("I2C(10BIT)") << 1 << QList<bool>{true, false, false, true, true, false, true, true}
                                    << 523 << 590;
        QTest::newRow("I2C(7BIT)") << 2 << QList<bool>{true, false, false, true, false, true, true, true}
                                   << 523 << 590;
        QTest::newRow("UART") << 0 << QList<bool>{false, true, true, false, false, false, false, false} << 496
                              << 589;
    }
    void theProtocolEnablesExactlyItsControls() {
        QFETCH(int, protocol);
        QFETCH(QList<bool>, enabled);
        QFETCH(int, cmdFace);
        QFETCH(int, sendFace);
        Open();
        Choose("protocolList", protocol == 0 ? 1 : 0);
        Choose("protocolList", protocol);
        const QList<bool> seen = {Find<QCheckBox>("sixteenBitBox")->isEnabled(),
                                  Find<QLineEdit>("commandLine")->isEnabled(),
                                  Button("cmdButton")->isEnabled(),
                                  Find<QLineEdit>("address1")->isEnabled(),
                                  Find<QLineEdit>("address3")->isEnabled(),
                                  Find<QLineEdit>("readEdit")->isEnabled(),
                                  Find<QLineEdit>("write2")->isEnabled(),
                                  Button("sendButton")->isEnabled()};
        QCOMPARE(seen, enabled);
        QCOMPARE(Button("cmdButton")->UpFace(), cmdFace);
        QCOMPARE(Button("sendButton")->UpFace(), sendFace);
    }

    void enterSendsTheCommandLineOnlyInUartModeAndEscapeNeverCloses() {
        Open();
        Click("runButton");
        QVERIFY(bench_->device.WaitForWritten("rr", std::chrono::seconds(5)));
        auto* line = Find<QLineEdit>("commandLine");
        line->setFocus();
        QTest::keyClicks(line, "m");
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_COMPARE(QString::fromStdString(bench_->device.Written()), QString("rrm\r"));
        QTest::keyClick(window_.get(), Qt::Key_Escape);
        QVERIFY(window_->isVisible());
        Click("runButton");
        WaitForRunFace(498);

        Choose("protocolList", 1);
        QTest::keyClick(Find<QLineEdit>("address1"), Qt::Key_Return);
        QTest::keyClick(window_.get(), Qt::Key_Escape);
        QVERIFY(window_->isVisible());
        QCOMPARE(QString::fromStdString(bench_->device.Written()), QString("rrm\r"));
    }

    void runWithoutAPortSaysCheckYourComport() {
        Open();
        bench_->ports.ports.clear();
        Find<QComboBox>("portList")->setFocus();  // refills the list, now empty
        QCOMPARE(Find<QComboBox>("portList")->count(), 0);
        Click("runButton");
        QTRY_VERIFY(ErrorBox() != nullptr);
        QCOMPARE(ErrorBox()->text(), QString("Error: Check your Comport"));
        QCOMPARE(Button("runButton")->UpFace(), 498);
        QVERIFY(link_->flags.IsStopped());
    }

    void runsAgainstTheBuiltInSimulatedDevice() {
        Open(true);
        const QImage idle = window_->grab().toImage();
        Click("runButton");
        QTRY_VERIFY_WITH_TIMEOUT(FramesDecoded(bench_->state) > 10, 10000);
        WaitForRunFace(501);
        QVERIFY(!Find<QComboBox>("portList")->isEnabled());
        QVERIFY(Button("pauseButton")->isEnabled());
        const AcquisitionData data = bench_->state.Snapshot();
        QCOMPARE(data.geometry.arrayColumns, 21);
        QCOMPARE(data.screenSizeX, 800);
        // The RUN face turns from orange to green.
        const QRect run = Button("runButton")->geometry();
        QTRY_VERIFY(ShareOf(window_->grab(run).toImage(), QColor(60, 170, 60)) > 0.3);
        QVERIFY(ShareOf(idle.copy(run), QColor(240, 140, 30)) > 0.3);

        Click("pauseButton");
        QTRY_COMPARE(Button("pauseButton")->text(), QString("&RESTART"));
        QCOMPARE(Button("pauseButton")->UpFace(), 585);
        Click("pauseButton");
        QTRY_COMPARE(Button("pauseButton")->text(), QString("&PAUSE"));

        Click("runButton");
        WaitForRunFace(498);
        QTRY_VERIFY(!link_->flags.portOpen);
        QVERIFY(Find<QComboBox>("portList")->isEnabled());
        QVERIFY(!Button("pauseButton")->isEnabled());
    }

    void recordsAndPlaysBackThroughTheButtons() {
        Open(true);
        recordingChoice_ = bench_->folder.path() + "/run.dat";
        Click("recordButton");
        QCOMPARE(Button("recordButton")->text(), QString("Record Off"));
        QCOMPARE(Button("recordButton")->UpFace(), 583);
        Click("runButton");
        QTRY_VERIFY_WITH_TIMEOUT(FramesDecoded(bench_->state) > 20, 10000);
        Click("recordButton");
        QCOMPARE(Button("recordButton")->text(), QString("Record On"));
        QCOMPARE(Button("recordButton")->UpFace(), 584);
        Click("runButton");
        WaitForRunFace(498);
        QVERIFY(QFileInfo(recordingChoice_).size() > 0);

        const std::uint64_t before = FramesDecoded(bench_->state);
        playbackChoice_ = recordingChoice_;
        Click("playButton");
        QCOMPARE(Button("playButton")->text(), QString("Stop"));
        QCOMPARE(Button("playButton")->UpFace(), 587);
        QVERIFY(!link_->flags.IsStopped());
        QTRY_COMPARE_WITH_TIMEOUT(Button("playButton")->text(), QString("Play"), 20000);
        QCOMPARE(Button("playButton")->UpFace(), 588);
        QVERIFY(link_->flags.IsStopped());
        QVERIFY2(FramesDecoded(bench_->state) >= before + 20,
                 qPrintable(QString("%1 then %2, file %3")
                                .arg(before)
                                .arg(FramesDecoded(bench_->state))
                                .arg(QFileInfo(recordingChoice_).size())));

        playbackChoice_.clear();
        Click("playButton");
        QCOMPARE(Button("playButton")->text(), QString("Play"));
        playbackChoice_ = bench_->folder.path() + "/missing.dat";
        Click("playButton");
        QTRY_VERIFY(ErrorBox() != nullptr);
        QVERIFY(ErrorBox()->text().startsWith("Cannot open"));
    }

    void theMessageBoxOpensTheConsoleWithTheDecodersLines() {
        const QString previous = QDir::currentPath();
        QDir::setCurrent(bench_->folder.path());
        Open(true);
        QTest::mouseClick(Find<QCheckBox>("messageBox"), Qt::LeftButton);
        diag::ConsoleWindow* console = diag::ConsoleWindow::OpenedConsoleWindow();
        QVERIFY(console != nullptr);
        QCOMPARE(console->windowTitle(), QString("NIMBRA MESSAGE"));
        Click("runButton");
        QTRY_VERIFY_WITH_TIMEOUT(
            console->findChild<QPlainTextEdit*>() &&
                console->findChild<QPlainTextEdit*>()->toPlainText().contains("config > "),
            10000);
        Click("runButton");
        WaitForRunFace(498);
        QTest::mouseClick(Find<QCheckBox>("messageBox"), Qt::LeftButton);
        QVERIFY(diag::ConsoleWindow::OpenedConsoleWindow() == nullptr);
        QVERIFY(!diag::IsLogFileOpen());
        const QStringList logs = QDir(bench_->folder.path() + "/NIMBRA_LOG").entryList(QDir::Files);
        QCOMPARE(logs.size(), 1);
        QDir::setCurrent(previous);
    }

    void theCountdownTicksAndChimesWhileRunning() {
        Open();
        auto* edit = Find<QLineEdit>("timerEdit");
        edit->selectAll();
        QTest::keyClicks(edit, "1");
        QTest::mouseClick(Find<QCheckBox>("timerBox"), Qt::LeftButton);
        Click("runButton");
        QTRY_VERIFY_WITH_TIMEOUT(bench_->sound.plays >= 1, 5000);
        QCOMPARE(Find<QLabel>("countdownLabel")->text(), QString("00"));
        Click("runButton");
        WaitForRunFace(498);
    }

    void viewBoxesCreateShowAndReuseTheirViews() {
        Open();
        FakeView* made = nullptr;
        int created = 0;
        window_->SetViewFactory(ViewKind::Screen, [&](QWidget& owner) {
            ++created;
            auto view = std::make_unique<FakeView>(owner);
            made = view.get();
            return view;
        });
        Click("runButton");
        QVERIFY(bench_->device.WaitForWritten("rr", std::chrono::seconds(5)));
        auto* screen = Find<QCheckBox>("screenBox");
        QTest::mouseClick(screen, Qt::LeftButton);
        QVERIFY(made != nullptr);
        QVERIFY(made->Window().isVisible());
        QCOMPARE(made->Window().pos(), window_->frameGeometry().topRight());
        QVERIFY(made->running_);
        QVERIFY2(bench_->device.WaitForWritten("rrmm", std::chrono::seconds(5)),
                 bench_->device.Written().c_str());
        QTest::mouseClick(screen, Qt::LeftButton);
        QVERIFY(!made->Window().isVisible());
        QVERIFY(!made->running_);
        made->lineMode = true;
        QTest::mouseClick(screen, Qt::LeftButton);
        QCOMPARE(created, 1);
        QVERIFY(made->running_);
        QVERIFY(bench_->device.WaitForWritten("rrmmnn", std::chrono::seconds(5)));
        Click("runButton");
        WaitForRunFace(498);
    }

    void theAboutBoxShowsTheProductAndCloses() {
        Open();
        QString caption;
        QString button;
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (about == nullptr) return;
            caption = about->windowTitle();
            auto* ok = about->findChild<QPushButton*>("aboutOk");
            button = ok->text();
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        Click("aboutButton");
        QCOMPARE(caption, QString("About NIMBRA"));
        QCOMPARE(button, QString::fromUtf8("확인"));
    }

    void theCloseButtonStopsARunningRun() {
        Open();
        Click("runButton");
        QVERIFY(bench_->device.WaitForWritten("rr", std::chrono::seconds(5)));
        Click("closeButton");
        QTRY_VERIFY_WITH_TIMEOUT(link_->flags.IsStopped() && !link_->flags.portOpen, 5000);
        QTRY_VERIFY(window_->Controller().IsIdle());
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
