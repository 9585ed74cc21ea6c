/*
 * Qt Test suite that drives the Demo_9 main window with real mouse and keyboard events and checks
 * its controls, saved settings, link flags and the bytes the device received. Each test gets a new
 * Bench in init. Open then builds the settings file, a DeviceLink on either the fake backend or
 * the Qt serial backend with the simulated port, and the window. The window's file dialogs and
 * program end are replaced by fields the test sets. Views are swapped for FakeView through
 * SetViewFactory. cleanup frees the window before the link and the link before the bench.
 */
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <thread>

#include "app/countdown_sound.h"
#include "app/demo9.h"
#include "app/simulated_port.h"
#include "diag/console_log.h"
#include "diag/console_window.h"
#include "link/frame_decoder.h"
#include "link/frame_format.h"
#include "link/packet_file_reader.h"
#include "link/qt_serial_port.h"
#include "link/record_encoder.h"
#include "settings/settings_location.h"
#include "tests/link/fake_serial_port.h"
#include "tests/link/recording_output.h"
#include "tests/support/occurrences.h"
#include "tests/support/run_process.h"
#include "tests/support/wait_until.h"
#include "ui/face_button.h"

using namespace nimbra;

namespace {

// A port catalogue that returns whatever the test last put in ports, so tests can add or remove
// ports between the window's refills.
class ListedPorts final : public PortCatalogue {
  public:
    std::vector<PortEntry> Ports() override { return ports; }
    std::vector<PortEntry> ports;
};

// Counts chimes; onPlay runs inside Play, so a test can read the window at the very moment of the
// chime.
class CountingSound final : public SoundPlayer {
  public:
    void Play() override {
        ++plays;
        if (onPlay) onPlay();
    }
    int plays = 0;
    std::function<void()> onPlay;
};

// A live view that only remembers what the main window asked of it and gave it.
class FakeView final : public LiveView {
  public:
    // The window is a top-level window with the main window as parent and a fixed 200x100 size, so
    // tests can check where the main window places it and that its size is kept.
    FakeView(QWidget& owner, ViewServices services)
        : services(std::move(services)), window_(&owner, Qt::Window) {
        window_.resize(200, 100);
    }
    // Lets a test record the moment the main window frees the view, for example whether the port
    // was still open then.
    ~FakeView() override {
        if (onDestroyed) onDestroyed();
    }
    QWidget& Window() override { return window_; }
    // Toggles the run state and counts each call, which separates StartStop from SetRunning:
    // SetRunning changes the state without counting.
    void StartStop() override {
        running_ = !running_;
        ++startStops;
    }
    void SetRunning(bool running) override { running_ = running; }
    bool WantsLineMode() const override { return lineMode; }
    std::uint64_t PaintCount() const override { return paints; }
    std::string_view OwnedWindowsName() const override { return ownedName; }
    std::uint64_t OwnedWindowsPaintCount() const override { return ownedPaints; }
    ViewServices services;
    std::string ownedName;
    std::uint64_t ownedPaints = 0;
    std::function<void()> onDestroyed;
    bool running_ = false;
    int startStops = 0;
    bool lineMode = false;
    std::uint64_t paints = 0;

  private:
    QWidget window_;
};

// Reads the decoded-frame counter through the state's Read accessor.
std::uint64_t FramesDecoded(const AcquisitionState& state) {
    return state.Read([](const AcquisitionData& data) { return data.framesDecoded; });
}

// Share of the image's pixels near the colour.
double ShareOf(const QImage& image, QColor colour) {
    // A pixel counts as near when its red, green and blue each differ from the colour by less than
    // 60. The result is a share from 0 to 1, which the tests compare against 0.3.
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

// Qt Test runs init before and cleanup after each private slot. The helpers below are private
// members, so Qt Test does not run them as tests.
class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    // A window on the fake device, whose ports are the listed ones ("fake0" unless a test lists
    // others), or, with useRealPorts, on the simulated device.
    void Open(bool useRealPorts = false) {
        // The settings file sits in the bench's temporary folder; nothing is on disk until
        // something is saved.
        settings_ = std::make_unique<SettingsFile>(SettingsPath());
        // Both operands are cast to the common base so the conditional has one type; the real
        // backend is used only with the simulated port.
        link_ =
            std::make_unique<DeviceLink>(useRealPorts ? static_cast<SerialPortBackend&>(bench_->qtBackend)
                                                      : static_cast<SerialPortBackend&>(bench_->fakeBackend));
        // Listing only the simulated port makes the default port index 0 pick it.
        if (useRealPorts) bench_->ports.ports = {{SimulatedPort::kPortName, "test port"}};
        // chooseFile returns recordingChoice_ for the save dialog and playbackChoice_ for any
        // other kind. endProgram only records the exit code and calls onEnd_, so the test process
        // keeps running.
        window_ = std::make_unique<Demo_9>(MainWindowServices{
            .settings = *settings_,
            .link = *link_,
            .state = bench_->state,
            .console = bench_->console,
            .ports = bench_->ports,
            .sound = bench_->sound,
            .chooseFile =
                [this](QWidget&, FileDialogKind kind) {
                    return kind == FileDialogKind::SaveRecording ? recordingChoice_ : playbackChoice_;
                },
            .endProgram =
                [this](int exitCode) {
                    endings_.push_back(exitCode);
                    if (onEnd_) onEnd_();
                }});
        window_->show();
        // Focus, and with it the port list's refill, reaches only the active window.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    // The same path Open gives the window, so the test can read or write the window's settings
    // file directly.
    std::string SettingsPath() const { return (bench_->folder.path() + "/nimbra.ini").toStdString(); }
    // Stops the whole test run if the file is missing. Tests compare these bytes before and after
    // to prove that something saved nothing.
    QByteArray SettingsBytes() const {
        QFile file(QString::fromStdString(SettingsPath()));
        if (!file.open(QIODevice::ReadOnly)) qFatal("no settings file");
        return file.readAll();
    }
    // The run button's tooltip holds the health line.
    QString HealthLine() { return Button("runButton")->toolTip(); }
    template <typename Widget>
    Widget* Find(const char* name) {
        // A missing control stops the test run through qFatal instead of leaving a null pointer
        // for the test to dereference.
        auto* widget = window_->findChild<Widget*>(name);
        if (widget == nullptr) qFatal("no control named %s", name);
        return widget;
    }
    FaceButton* Button(const char* name) { return Find<FaceButton>(name); }
    // The default of -12345 makes a key that was never saved fail any comparison with a real
    // value.
    int Saved(const char* key) { return settings_->GetInt(kNimbraSection, key, -12345); }
    void Choose(const char* list, int index) {
        // Steps with arrow keys, one item at a time, so the list reports each change as it would
        // for a user; nothing happens when the list is already at index.
        auto* combo = Find<QComboBox>(list);
        combo->setFocus();
        while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
    }
    // Comes to the port list from another control, as the user does by tabbing or clicking into it.
    void ComeToPortList() {
        // Focus goes elsewhere first so the port list gets a fresh focus-in, which is what refills
        // it.
        Find<QLineEdit>("commandLine")->setFocus();
        Find<QComboBox>("portList")->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(Find<QComboBox>("portList")->hasFocus());
    }
    void Click(const char* name) { QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton); }
    QMessageBox* ErrorBox() { return window_->findChild<QMessageBox*>("errorBox"); }
    // Allows up to 10 seconds, since the face changes only after the run controller reports back.
    void WaitForRunFace(int face) { QTRY_COMPARE_WITH_TIMEOUT(Button("runButton")->UpFace(), face, 10000); }
    // Waits until the run controller has carried out every request so far, then lets this window show
    // what it reported: a face or an enabled control seen earlier may be one it is about to change.
    void Settle() {
        QVERIFY(testing::WaitUntil([this] { return window_->Controller().IsIdle(); }, kSettleTimeout));
        QCoreApplication::sendPostedEvents();
    }
    // Checks a box with the mouse and hands back the fake view it made, after prepare has seen it.
    FakeView* OpenFakeView(
        ViewKind kind, const char* box, std::function<void(FakeView&)> prepare = [](FakeView&) {}) {
        // made is captured by reference; it is set while the click runs, because the factory is
        // called during that click.
        FakeView* made = nullptr;
        window_->SetViewFactory(kind, [&made, prepare](QWidget& owner, ViewServices services) {
            auto view = std::make_unique<FakeView>(owner, std::move(services));
            made = view.get();
            prepare(*view);
            return view;
        });
        QTest::mouseClick(Find<QCheckBox>(box), Qt::LeftButton);
        // The factory is removed after the click, so a later check of the same box builds no
        // further fake views.
        window_->SetViewFactory(kind, nullptr);
        return made;
    }
    // Used by Settle as the longest wait for the run controller to go idle.
    static constexpr std::chrono::seconds kSettleTimeout{10};

    // Everything a test works with, made anew for each test.
    struct Bench {
        // Declaration order matters: fakeBackend is built from device, so device must come first.
        // Members are also destroyed in reverse, so the backend goes before the device.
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
    std::vector<int> endings_;  // exit codes the window ended the program with
    std::function<void()> onEnd_;
    std::unique_ptr<Demo_9> window_;

  private slots:
    void init() {
        // One listed port, "fake0", unless a test replaces the list before Open.
        bench_ = std::make_unique<Bench>();
        bench_->ports.ports = {{"fake0", "test port"}};
        recordingChoice_.clear();
        playbackChoice_.clear();
        endings_.clear();
        onEnd_ = nullptr;
        // The message-box tests need the real console window to open, so the opener is set before
        // each test.
        diag::SetConsoleOpener(diag::ConsoleWindow::OpenConsoleWindow);
    }
    void cleanup() {
        // Cleared first so that no callback capturing a finished test's locals runs while the
        // window is torn down.
        onEnd_ = nullptr;
        // The window uses the link, and both use bench members, so they are freed in that order.
        window_.reset();
        link_.reset();
        diag::ConsoleWindow::CloseConsoleWindow();
        bench_.reset();
    }

    void draggingTheBodyMovesTheWindowButNotAControl() {
        Open();
        // Dragging a blank part of the panel moves the window by the drag offset, here 30 right
        // and 20 down.
        const QPoint start = window_->pos();
        // A blank spot of the panel, right of the caption.
        const QPoint body(300, 12);
        QTest::mousePress(window_.get(), Qt::LeftButton, {}, body);
        QTest::mouseMove(window_.get(), body + QPoint(30, 20));
        QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, body + QPoint(30, 20));
        QTRY_COMPARE(window_->pos(), start + QPoint(30, 20));

        // A drag that starts in a line edit stays in the edit, and the window keeps its position.
        QLineEdit* edit = Find<QLineEdit>("timerEdit");
        QTest::mousePress(edit, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseMove(edit, QPoint(40, 30));
        QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(40, 30));
        QCOMPARE(window_->pos(), start + QPoint(30, 20));
    }

    // With no settings file, every control shows its default. The defaults shown in the fields are
    // saved at once: address 8e is saved as 0x8e = 142, and 83 as 0x83 = 131.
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
        // The window keeps its fixed size of 492x284.
        QCOMPARE(window_->size(), QSize(492, 284));
        // Filling the fields counts as typing into them: they are saved back at once.
        QCOMPARE(Saved("addr_7bit"), 142);
        QCOMPARE(Saved("addr_7bit5"), 131);
        QCOMPARE(Saved("7bitByte"), 8);
        QCOMPARE(Saved("dataTimerEdit"), 10);
        // The timer field's 10 seconds is also handed to the link as the countdown reload.
        QCOMPARE(link_->flags.countdownReload.load(), 10);
        QVERIFY(link_->flags.IsStopped());
    }

    // Every choice is saved the moment it changes, and some are also passed to the link. After
    // reopening, the window shows the saved values back.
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
        // address2 is typed in protocol 1, because address fields 2 to 5 are enabled only in
        // 10-bit I2C mode; the read and write fields below need 7-bit mode (protocol 2).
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
        // SEND turns the two hex fields into one pending write on the link.
        QCOMPARE(link_->i2c.TakePendingWrite(), std::make_pair(0x12, 0x34));

        // Reopening reads the file written above: baud index 10 shows 500000, and the address
        // typed as "1A" comes back as "1a".
        window_.reset();
        Open();
        QCOMPARE(Find<QComboBox>("baudList")->currentText(), QString("500000"));
        QCOMPARE(Find<QLineEdit>("address2")->text(), QString("1a"));
        QVERIFY(Find<QCheckBox>("sixteenBitBox")->isChecked());
    }

    // The label shows two digits with a leading zero, and zero or an empty field becomes 1 second.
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
    // Backspace empties the field first, so the "cleared" row really leaves it empty.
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

    // The row lists only address1 and address3 of the address fields; address3 stands for fields 2
    // to 5.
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
        // Another protocol is chosen first so that choosing the wanted one is a real change, even
        // for UART, which is the default.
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

    // A UART run writes "rr" when it starts. Enter sends the command line's text followed by \r,
    // Escape leaves the window open, and stopping a UART run closes the port.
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
        Settle();
        QVERIFY(!link_->flags.portOpen);

        // In I2C mode Enter sends nothing, though the run holds the port open to the bridge board.
        bench_->device.AnswerCommandsWith("$OK#OK");
        Choose("protocolList", 1);
        QCOMPARE(link_->flags.protocolMode.load(), 1);
        Click("runButton");
        // With the port kept open by the I2C run, Enter in a field and Escape must still send
        // nothing.
        QVERIFY(bench_->device.WaitForWritten("$QV52", std::chrono::seconds(5)));
        QVERIFY(link_->flags.portOpen);
        QTest::keyClick(Find<QLineEdit>("address1"), Qt::Key_Return);
        QTest::keyClick(window_.get(), Qt::Key_Escape);
        QVERIFY(window_->isVisible());
        Click("runButton");
        Settle();
        const std::string written = bench_->device.Written();
        QVERIFY2(written.starts_with("rrm\r"), written.c_str());
        // Exactly one "m\r" in everything written proves that only the UART Enter was sent.
        QCOMPARE(testing::Occurrences(written, "m\r"), std::size_t{1});
    }

    // A bridge board that stops answering during a run ends it as one silent from the start does: RUN's
    // idle face, the port kept open for the next RUN, no message box.
    void aBridgeThatFallsSilentEndsTheRunAsASilentStartDoes_data() {
        QTest::addColumn<bool>("answersFirst");
        QTest::newRow("silent from the start") << false;
        QTest::newRow("silent after answering") << true;
    }
    // A bridge that answers at first is left answering until at least two polls have gone by, so
    // it falls silent during a real run rather than at its start.
    void aBridgeThatFallsSilentEndsTheRunAsASilentStartDoes() {
        QFETCH(bool, answersFirst);
        Open();
        Choose("protocolList", 2);
        // An empty reply makes the fake device stay silent.
        bench_->device.AnswerCommandsWith(answersFirst ? "$OK#OK" : "");
        Click("runButton");
        WaitForRunFace(501);
        if (answersFirst) {
            const auto polls = [this] {
                const std::vector<std::string> commands = bench_->device.Commands();
                // Counts only the poll command, ignoring the start-up commands.
                return std::count(commands.begin(), commands.end(), "$QV7bit,0008#OK");
            };
            QVERIFY(QTest::qWaitFor([&] { return polls() >= 2; }, 10000));
            bench_->device.AnswerCommandsWith("");
        }
        WaitForRunFace(498);
        Settle();
        QVERIFY(link_->flags.IsStopped());
        QVERIFY(link_->flags.portOpen);
        QVERIFY(ErrorBox() == nullptr);
    }

    void runWithoutAPortSaysCheckYourComport() {
        Open();
        // Emptying the list only takes effect when the user comes back to the list.
        bench_->ports.ports.clear();
        ComeToPortList();  // refills the list, now empty
        QCOMPARE(Find<QComboBox>("portList")->count(), 0);
        // RUN with no port selected shows the error box and leaves the run stopped.
        Click("runButton");
        QTRY_VERIFY(ErrorBox() != nullptr);
        QCOMPARE(ErrorBox()->text(), QString("Error: Check your Comport"));
        QCOMPARE(Button("runButton")->UpFace(), 498);
        QVERIFY(link_->flags.IsStopped());
    }

    // The list is refilled when the user comes to it; the focus it gets back from its own drop-down must
    // not refill it before the pick is taken.
    void aPortPickedFromTheDropDownIsSavedAndRunsTheRun() {
        // Three ports; the drop-down's keys pick the third. The pick must stay selected through
        // the focus the list gets back from its own drop-down.
        bench_->ports.ports = {{"fake0", "first"}, {"fake1", "second"}, {"fake2", "third"}};
        Open();
        auto* list = Find<QComboBox>("portList");
        ComeToPortList();
        QCOMPARE(list->count(), 3);

        list->showPopup();
        QAbstractItemView* popup = list->view();
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->currentIndex().row(), 0);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QCOMPARE(popup->currentIndex().row(), 2);
        QTest::keyClick(popup, Qt::Key_Return);
        QTRY_VERIFY(!popup->isVisible());
        QTRY_VERIFY(list->hasFocus());

        QCOMPARE(list->currentIndex(), 2);
        QCOMPARE(list->currentText(), QString("fake2"));
        // Index 2 is saved as the pick, and the run then opens fake2.
        QCOMPARE(Saved("ComPortBox"), 2);
        Click("runButton");
        QVERIFY(bench_->device.WaitForWritten("rr", std::chrono::seconds(5)));
        QCOMPARE(QString::fromStdString(link_->serial.PortName()), QString("fake2"));
        QVERIFY(ErrorBox() == nullptr);
    }

    void thePortListIsRefilledWhenTheUserComesToIt() {
        Open();
        auto* list = Find<QComboBox>("portList");
        // The list was filled when the window opened, with the one port listed then.
        QCOMPARE(list->count(), 1);
        bench_->ports.ports.push_back({"fake1", "plugged in later"});
        ComeToPortList();
        QCOMPARE(list->count(), 2);
        bench_->ports.ports.push_back({"fake2", "plugged in while the list had the focus"});
        // Opening the drop-down also refills the list, even while the list already has the focus.
        list->showPopup();
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->itemText(2), QString("fake2"));
        list->hidePopup();
    }

    // A saved port beyond the list selects nothing, as the list control would: RUN then asks for a
    // port instead of opening another adapter.
    void aSavedPortThatIsNoLongerListedSelectsNothing() {
        // Index 3 is saved while only indexes 0 to 2 exist, so the list shows no selection, even
        // after a refill.
        bench_->ports.ports = {{"fake0", "first"}, {"fake1", "second"}, {"fake2", "third"}};
        SettingsFile(SettingsPath()).WriteInt(kNimbraSection, "ComPortBox", 3);
        Open();
        auto* list = Find<QComboBox>("portList");
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->currentIndex(), -1);
        ComeToPortList();
        QCOMPARE(list->currentIndex(), -1);

        // With no selection, RUN refuses: the device is never opened and the saved index stays 3.
        Click("runButton");
        QTRY_VERIFY(ErrorBox() != nullptr);
        QCOMPARE(ErrorBox()->text(), QString("Error: Check your Comport"));
        Settle();
        QCOMPARE(Button("runButton")->UpFace(), 498);
        QCOMPARE(bench_->device.Opens(), 0);
        QCOMPARE(Saved("ComPortBox"), 3);
    }

    // The window runs on the Qt backend with the simulated port. The idle picture is taken before
    // RUN so the orange face can be compared with the green one afterwards.
    void runsAgainstTheBuiltInSimulatedDevice() {
        Open(true);
        const QImage idle = window_->grab().toImage();
        Click("runButton");
        QTRY_VERIFY_WITH_TIMEOUT(FramesDecoded(bench_->state) > 10, 10000);
        Settle();
        QCOMPARE(Button("runButton")->UpFace(), 501);
        QVERIFY(!Find<QComboBox>("portList")->isEnabled());
        QVERIFY(Button("pauseButton")->isEnabled());
        // 21 columns and a screen width of 800 are what the simulated device reports.
        QTRY_COMPARE(bench_->state.Snapshot().geometry.arrayColumns, 21);
        QTRY_COMPARE(bench_->state.Snapshot().screenSizeX, 800);
        // The RUN face turns from orange to green.
        const QRect run = Button("runButton")->geometry();
        QTRY_VERIFY(ShareOf(window_->grab(run).toImage(), QColor(60, 170, 60)) > 0.3);
        QVERIFY(ShareOf(idle.copy(run), QColor(240, 140, 30)) > 0.3);

        // PAUSE changes its caption to &RESTART and back to &PAUSE, without stopping the run.
        Click("pauseButton");
        QTRY_COMPARE(Button("pauseButton")->text(), QString("&RESTART"));
        QCOMPARE(Button("pauseButton")->UpFace(), 585);
        Click("pauseButton");
        QTRY_COMPARE(Button("pauseButton")->text(), QString("&PAUSE"));

        // Stopping closes the port, frees the port list and disables PAUSE.
        Click("runButton");
        Settle();
        QCOMPARE(Button("runButton")->UpFace(), 498);
        QVERIFY(!link_->flags.portOpen);
        QVERIFY(Find<QComboBox>("portList")->isEnabled());
        QVERIFY(!Button("pauseButton")->isEnabled());
    }

    void recordsAndPlaysBackThroughTheButtons() {
        // Recording is switched on before RUN, and its button then shows the action the next click
        // takes, "Record Off".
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
        // A stop still under way would mark the playback below as stopped too.
        Settle();
        QVERIFY(QFileInfo(recordingChoice_).size() > 0);

        const std::uint64_t before = FramesDecoded(bench_->state);
        // A playback choice equal to the recording's path replays what was just recorded.
        playbackChoice_ = recordingChoice_;
        // Held, the playback cannot end before it is seen playing.
        link_->flags.paused = true;
        Click("playButton");
        QCOMPARE(Button("playButton")->text(), QString("Stop"));
        QCOMPARE(Button("playButton")->UpFace(), 587);
        QVERIFY(!link_->flags.IsStopped());
        link_->flags.paused = false;
        QTRY_COMPARE_WITH_TIMEOUT(Button("playButton")->text(), QString("Play"), 20000);
        QCOMPARE(Button("playButton")->UpFace(), 588);
        QVERIFY(link_->flags.IsStopped());
        // The replay must decode at least 20 more frames, the number the recording waited for; the
        // message gives the counts and the file size.
        QVERIFY2(FramesDecoded(bench_->state) >= before + 20,
                 qPrintable(QString("%1 then %2, file %3")
                                .arg(before)
                                .arg(FramesDecoded(bench_->state))
                                .arg(QFileInfo(recordingChoice_).size())));

        // An empty choice stands for a cancelled dialog: Play stays Play.
        playbackChoice_.clear();
        Click("playButton");
        QCOMPARE(Button("playButton")->text(), QString("Play"));
        // A file that does not exist brings up an error box beginning "Cannot open".
        playbackChoice_ = bench_->folder.path() + "/missing.dat";
        Click("playButton");
        QTRY_VERIFY(ErrorBox() != nullptr);
        QVERIFY(ErrorBox()->text().startsWith("Cannot open"));
    }

    void aRecordingThatCannotBeWrittenStopsAndSaysWhy() {
        Open();
        // Writes to /dev/full fail, so the first frame the recorder writes fails.
        recordingChoice_ = "/dev/full";
        Click("recordButton");
        QCOMPARE(Button("recordButton")->text(), QString("Record Off"));
        Click("runButton");
        QVERIFY(bench_->device.WaitForWritten("rr", std::chrono::seconds(5)));
        // One frame from the device makes the recorder write. The failure turns recording off,
        // reports the path in an error box, and leaves no frames counted as written.
        bench_->device.Send(EncodeFrame(std::vector<std::uint8_t>{0x00}));
        QTRY_VERIFY_WITH_TIMEOUT(ErrorBox() != nullptr, 10000);
        QVERIFY2(ErrorBox()->text().contains("/dev/full"), qPrintable(ErrorBox()->text()));
        QTRY_COMPARE(Button("recordButton")->text(), QString("Record On"));
        QCOMPARE(Button("recordButton")->UpFace(), 584);
        QVERIFY(!link_->recorder.IsOn());
        QCOMPARE(link_->recorder.FramesWritten(), std::uint64_t{0});
    }

    void aRecordingBegunDuringARunReplaysWithTheRunsGeometry() {
        // The geometry arrives before recording begins; the recording must still carry it so a
        // replay lays out the samples the same way.
        Open();
        Click("runButton");
        QVERIFY(bench_->device.WaitForWritten("rr", std::chrono::seconds(5)));
        bench_->device.Send(EncodeFrame(RecordEncoder().Geometry(2, 4, 3).ScreenSize(2, 800, 480).Take()));
        const auto runGaveItsGeometry = [this] {
            return bench_->state.Read([](const AcquisitionData& data) {
                return data.geometry.arraySampleWidth == 2 && data.screenSizeX == 800;
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(runGaveItsGeometry(), 10000);
        recordingChoice_ = bench_->folder.path() + "/run.dat";
        Click("recordButton");
        const std::vector<std::int32_t> samples = {1000, -2, 300, 4, 5, 6, 7, 8, 9, 10, 11, -1000};
        bench_->device.Send(EncodeFrame(RecordEncoder().RawArrayBlock(samples, 2).Take()));
        QTRY_COMPARE_WITH_TIMEOUT(link_->recorder.FramesWritten(), std::uint64_t{1}, 10000);
        Click("recordButton");
        Click("runButton");
        Settle();

        // The recording is replayed into a fresh state with its own decoder. Reading stops at the
        // first item that is not a frame.
        AcquisitionState fresh;
        fresh.SetInitialValues();
        testing::RecordingOutput output;
        FrameDecoder decoder(fresh, output);
        PacketFileReader reader;
        QVERIFY(reader.Open(recordingChoice_.toStdString()));
        for (auto item = reader.Next(); item.kind == PacketFileReader::ItemKind::Frame; item = reader.Next())
            decoder.DecodePayload(item.payload);
        const AcquisitionData played = fresh.Snapshot();
        QCOMPARE(played.geometry.arraySampleWidth, 2);
        QCOMPARE(played.geometry.arrayColumns, 4);
        // The first 12 raw samples must come back exactly as sent.
        QCOMPARE(std::vector<std::int32_t>(played.rawArray.begin(), played.rawArray.begin() + 12), samples);
        QCOMPARE(played.screenSizeY, 480);
    }

    void theMessageBoxOpensTheConsoleWithTheDecodersLines() {
        // The console writes its log folder, NIMBRA_LOG, under the current directory, so the test
        // works in the temporary folder and the scope guard restores the previous directory.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(bench_->folder.path());
        const auto goBack = qScopeGuard([&previous] { QDir::setCurrent(previous); });
        Open(true);
        QTest::mouseClick(Find<QCheckBox>("messageBox"), Qt::LeftButton);
        diag::ConsoleWindow* console = diag::ConsoleWindow::OpenedConsoleWindow();
        QVERIFY(console != nullptr);
        QCOMPARE(console->windowTitle(), QString("NIMBRA MESSAGE"));
        Click("runButton");
        // While running, the console shows the decoder's "config > " lines.
        QTRY_VERIFY_WITH_TIMEOUT(
            console->findChild<QPlainTextEdit*>() &&
                console->findChild<QPlainTextEdit*>()->toPlainText().contains("config > "),
            10000);
        Click("runButton");
        Settle();
        // Unchecking the box closes the console window and the log file, leaving exactly one log
        // file.
        QTest::mouseClick(Find<QCheckBox>("messageBox"), Qt::LeftButton);
        QVERIFY(diag::ConsoleWindow::OpenedConsoleWindow() == nullptr);
        QVERIFY(!diag::IsLogFileOpen());
        const QStringList logs = QDir(bench_->folder.path() + "/NIMBRA_LOG").entryList(QDir::Files);
        QCOMPARE(logs.size(), 1);
    }

    void theCountdownTicksAndChimesWhileRunning() {
        // A one-second countdown with the timer box checked: the chime plays while the label shows
        // "00".
        Open();
        auto* edit = Find<QLineEdit>("timerEdit");
        edit->selectAll();
        QTest::keyClicks(edit, "1");
        QTest::mouseClick(Find<QCheckBox>("timerBox"), Qt::LeftButton);
        QString shownAtChime;
        bench_->sound.onPlay = [&] { shownAtChime = Find<QLabel>("countdownLabel")->text(); };
        Click("runButton");
        QTRY_VERIFY_WITH_TIMEOUT(bench_->sound.plays >= 1, 10000);
        QCOMPARE(shownAtChime, QString("00"));
        Click("runButton");
        WaitForRunFace(498);
    }

    // A view box builds its view once. Unchecking hides and stops the view, and checking it again
    // reuses the same view.
    void viewBoxesCreateShowAndReuseTheirViews() {
        Open();
        // Where the view fits on the screen beside it.
        window_->move(0, 0);
        int created = 0;
        FakeView* made = nullptr;
        window_->SetViewFactory(ViewKind::Screen, [&](QWidget& owner, ViewServices services) {
            ++created;
            auto view = std::make_unique<FakeView>(owner, std::move(services));
            made = view.get();
            return view;
        });
        Click("runButton");
        QVERIFY(bench_->device.WaitForWritten("rr", std::chrono::seconds(5)));
        auto* screen = Find<QCheckBox>("screenBox");
        QTest::mouseClick(screen, Qt::LeftButton);
        QVERIFY(made != nullptr);
        QVERIFY(made->Window().isVisible());
        // Its top-left corner at the main window's top-right corner: right beside it, not over its
        // last column.
        const QRect main = window_->frameGeometry();
        // The view's top-left corner sits at the main window's right edge, level with its top.
        QCOMPARE(made->Window().frameGeometry().topLeft(), QPoint(main.x() + main.width(), main.y()));
        QCOMPARE(made->Window().size(), QSize(200, 100));
        QVERIFY(made->running_);
        // Showing a view during a run sends "mm" after the run's "rr".
        QVERIFY2(bench_->device.WaitForWritten("rrmm", std::chrono::seconds(5)),
                 bench_->device.Written().c_str());
        QTest::mouseClick(screen, Qt::LeftButton);
        QVERIFY(!made->Window().isVisible());
        QVERIFY(!made->running_);
        // A view that wants line mode is shown again with "nn" sent instead of "mm".
        made->lineMode = true;
        QTest::mouseClick(screen, Qt::LeftButton);
        QCOMPARE(created, 1);
        QVERIFY(made->running_);
        QVERIFY(bench_->device.WaitForWritten("rrmmnn", std::chrono::seconds(5)));
        Click("runButton");
        WaitForRunFace(498);
    }

    // The view's services point at the window's own state, replies and settings, and its protocol
    // mode follows the protocol list.
    void viewsReachTheMainWindowsDataSettingsAndDevice() {
        Open();
        FakeView* view = OpenFakeView(ViewKind::Channel, "dataBox");
        QVERIFY(view != nullptr);
        const ViewServices& services = view->services;
        QCOMPARE(&services.state, &bench_->state);
        QCOMPARE(&services.replies, &link_->replies);
        QCOMPARE(&services.settings, settings_.get());

        Choose("protocolList", 2);
        QCOMPARE(services.protocolMode.load(), 2);
        Choose("protocolList", 0);
        QCOMPARE(services.protocolMode.load(), 0);

        // A frame header's declared length, as the frame assembler reads it off the line.
        const std::uint8_t header[] = {0x01, 0x00, 0x2A, 0xFF, 0xD5};
        link_->assembler.Feed(header);
        QCOMPARE(services.declaredLength.Get(), 42);

        // sendTwice before the run writes nothing: after the run everything written is exactly
        // "rrmm".
        services.sendTwice("m");
        Click("runButton");
        QVERIFY(bench_->device.WaitForWritten("rr", std::chrono::seconds(5)));
        services.sendTwice("m");
        QVERIFY(bench_->device.WaitForWritten("rrmm", std::chrono::seconds(5)));
        Click("runButton");
        Settle();
        QCOMPARE(QString::fromStdString(bench_->device.Written()), QString("rrmm"));
    }

    void aViewClosedByItselfClearsItsBoxAndOpensAgainFromIt_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("box");
        QTest::newRow("DATA") << int(ViewKind::Channel) << "dataBox";
        QTest::newRow("SCREEN") << int(ViewKind::Screen) << "screenBox";
        QTest::newRow("ARRAY") << int(ViewKind::Array) << "arrayBox";
    }
    // A view that closes itself clears its box; checking the box again shows and restarts that
    // same view.
    void aViewClosedByItselfClearsItsBoxAndOpensAgainFromIt() {
        QFETCH(int, kind);
        QFETCH(QString, box);
        Open();
        FakeView* view = OpenFakeView(static_cast<ViewKind>(kind), qPrintable(box));
        auto* checkBox = Find<QCheckBox>(qPrintable(box));
        QVERIFY(checkBox->isChecked());
        QCOMPARE(view->startStops, 1);

        // What the view's own X button does: stop, hide, then clear the box.
        view->StartStop();
        view->Window().hide();
        view->services.clearBox();
        QVERIFY(!checkBox->isChecked());
        QCOMPARE(view->startStops, 2);
        QVERIFY(!view->running_);

        QTest::mouseClick(checkBox, Qt::LeftButton);
        QVERIFY(checkBox->isChecked());
        QVERIFY(view->Window().isVisible());
        QVERIFY(view->running_);
        QCOMPARE(view->startStops, 3);
    }

    // clearBox called from another thread still unchecks the box, but only later on the GUI
    // thread, so the check waits for it. It must not call StartStop a second time.
    void aViewClearsItsBoxFromItsOwnThread() {
        Open();
        FakeView* view = OpenFakeView(ViewKind::Array, "arrayBox");
        std::thread updater([view] { view->services.clearBox(); });
        updater.join();
        QTRY_VERIFY(!Find<QCheckBox>("arrayBox")->isChecked());
        QCOMPARE(view->startStops, 1);
    }

    // Clicking About blocks in the dialog's own event loop, so a timer checks every 10 ms for the
    // modal dialog, reads it, clicks OK once and then stops itself.
    void theAboutBoxShowsTheProductAndCloses() {
        Open();
        QString caption;
        QString button;
        // Answers the box once it is up, however many events go by before it is.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (about == nullptr) return;
            answer.stop();
            caption = about->windowTitle();
            auto* ok = about->findChild<QPushButton*>("aboutOk");
            button = ok->text();
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        answer.start(10);
        Click("aboutButton");
        QCOMPARE(caption, QString("About NIMBRA"));
        QCOMPARE(button, QString::fromUtf8("확인"));
    }

    // onEnd_ checks, at the moment the program is ended, that the run is stopped and the port
    // closed; the exit code must be 0.
    void theCloseButtonStopsTheRunThenEndsTheProgram() {
        Open();
        Click("runButton");
        QVERIFY(bench_->device.WaitForWritten("rr", std::chrono::seconds(5)));
        bool stoppedAtEnd = false;
        onEnd_ = [&] { stoppedAtEnd = link_->flags.IsStopped() && !link_->flags.portOpen; };
        Click("closeButton");
        QTRY_VERIFY_WITH_TIMEOUT(!endings_.empty(), 10000);
        QCOMPARE(endings_, std::vector<int>{0});
        QVERIFY(stoppedAtEnd);
    }

    // The views' threads use the run controller and the link: the views go first, whichever way the
    // program ends.
    void viewsGoBeforeTheRunOnEveryWayOut_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("runStillUpWhenViewsGo");
        // The X button stops the run first, then frees the views before it ends the program.
        QTest::newRow("X button") << "x" << false;
        QTest::newRow("system close") << "close" << true;
        QTest::newRow("end of the program") << "destructor" << true;
    }
    // freed records, for each view as it is destroyed, whether the port was still open; every way
    // out must free both views.
    void viewsGoBeforeTheRunOnEveryWayOut() {
        QFETCH(QString, way);
        QFETCH(bool, runStillUpWhenViewsGo);
        Open();
        Click("runButton");
        QVERIFY(bench_->device.WaitForWritten("rr", std::chrono::seconds(5)));
        std::vector<bool> freed;  // for each view freed: whether the port was still open then
        for (const auto& [kind, box] :
             {std::pair{ViewKind::Channel, "dataBox"}, std::pair{ViewKind::Array, "arrayBox"}}) {
            OpenFakeView(kind, box, [this, &freed](FakeView& view) {
                view.onDestroyed = [this, &freed] { freed.push_back(link_->flags.portOpen); };
            });
        }
        std::optional<std::size_t> freedAtEnd;
        onEnd_ = [&] { freedAtEnd = freed.size(); };

        if (way == "x") {
            Click("closeButton");
            QTRY_VERIFY_WITH_TIMEOUT(freedAtEnd.has_value(), 10000);
            QCOMPARE(*freedAtEnd, std::size_t{2});
        } else if (way == "close") {
            // A system close must be accepted and must free both views before it returns.
            QVERIFY(window_->close());
            QCOMPARE(freed.size(), std::size_t{2});
        } else {
            window_.reset();
        }
        QCOMPARE(freed.size(), std::size_t{2});
        for (const bool portOpen : freed) QCOMPARE(portOpen, runStillUpWhenViewsGo);
        // Resetting again does nothing if the window is already gone; once it is gone, the port
        // must be closed.
        window_.reset();
        QVERIFY(!link_->flags.portOpen);
    }

    // The command line makes the user's clicks, and saves none of them.
    void startupOptionsRunTheSimulatedDeviceWithAViewAndSaveNothing() {
        // The user's own choices (a real adapter and protocol 1) are saved first. Options that
        // differ from them prove that the options take effect and that the file is not rewritten.
        Open(true);
        bench_->ports.ports = {{"ttyNIMBRA0", "an adapter"}, {SimulatedPort::kPortName, "test port"}};
        ComeToPortList();
        Choose("protocolList", 1);
        QCOMPARE(Find<QComboBox>("portList")->currentText(), QString("ttyNIMBRA0"));
        const QByteArray saved = SettingsBytes();

        FakeView* made = nullptr;
        window_->SetViewFactory(ViewKind::Array, [&made](QWidget& owner, ViewServices services) {
            auto view = std::make_unique<FakeView>(owner, std::move(services));
            made = view.get();
            return view;
        });
        StartupOptions options;
        options.port = SimulatedPort::kPortName;
        options.protocolMode = 0;
        options.baudIndex = 10;
        options.run = true;
        options.views = {ViewKind::Array, ViewKind::Screen};
        // The array view gets a fake view. The screen view has no factory, so its box must stay
        // clear.
        window_->ApplyStartupOptions(options);

        QCOMPARE(Find<QComboBox>("portList")->currentText(), QString(SimulatedPort::kPortName));
        QCOMPARE(Find<QComboBox>("protocolList")->currentText(), QString("UART"));
        QCOMPARE(link_->flags.protocolMode.load(), 0);
        QVERIFY(Button("cmdButton")->isEnabled());
        QCOMPARE(Find<QComboBox>("baudList")->currentText(), QString("500000"));
        QVERIFY(Find<QCheckBox>("arrayBox")->isChecked());
        QVERIFY(made != nullptr);
        QVERIFY(made->Window().isVisible());
        QVERIFY(made->running_);
        QCOMPARE(made->startStops, 1);
        // No factory for the screen view: its box stays clear rather than claiming an open view.
        QVERIFY(!Find<QCheckBox>("screenBox")->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(FramesDecoded(bench_->state) > 10, 10000);
        QVERIFY(link_->flags.portOpen);
        Settle();
        QCOMPARE(Button("runButton")->UpFace(), 501);

        Click("runButton");
        WaitForRunFace(498);
        // Stopping the run leaves the settings file byte for byte as it was before the options
        // were applied.
        QCOMPARE(SettingsBytes(), saved);
    }

    // --pause-after presses PAUSE once the run has begun, whenever that is; the device goes on sending.
    void aStartupPauseComesAfterTheRunHasBegun() {
        // A pause after 0 seconds still waits for the run to begin. The run is then paused but not
        // stopped.
        Open(true);
        StartupOptions options;
        options.port = SimulatedPort::kPortName;
        options.baudIndex = 10;
        options.run = true;
        options.pauseAfterSeconds = 0;
        window_->ApplyStartupOptions(options);
        QTRY_COMPARE_WITH_TIMEOUT(Button("pauseButton")->text(), QString("&RESTART"), 10000);
        QVERIFY(link_->flags.paused);
        QVERIFY(!link_->flags.IsStopped());
        Click("runButton");
        WaitForRunFace(498);
    }

    // A pseudo-terminal or a device path is not among the listed ports; it is listed for this run and
    // stays picked through the list's refills until the user picks another entry.
    void aStartupPortOutsideTheListIsOfferedUntilTheUserPicksAnother() {
        // A port outside the list is added as an extra entry and picked. Baud index 0 reaches the
        // backend as 9600, and nothing is saved.
        Open();
        const QByteArray saved = SettingsBytes();
        StartupOptions options;
        options.port = "/dev/pts/77";
        options.baudIndex = 0;
        window_->ApplyStartupOptions(options);
        auto* list = Find<QComboBox>("portList");
        ComeToPortList();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->currentText(), QString("/dev/pts/77"));

        Click("runButton");
        QVERIFY(bench_->device.WaitForWritten("rr", std::chrono::seconds(5)));
        QCOMPARE(QString::fromStdString(link_->serial.PortName()), QString("/dev/pts/77"));
        QCOMPARE(bench_->fakeBackend.lastBaudRate, 9600);
        Click("runButton");
        Settle();
        QCOMPARE(SettingsBytes(), saved);

        // Picking fake0 saves index 0, and after a refill fake0 stays picked while the extra entry
        // is still listed.
        Choose("portList", 0);
        QCOMPARE(Saved("ComPortBox"), 0);
        ComeToPortList();
        QCOMPARE(list->currentText(), QString("fake0"));
        QCOMPARE(list->count(), 2);
    }

    // Five message frames are written to the file; playing it from the options must decode exactly
    // five, again without saving anything.
    void aStartupRecordingPlaysAsThePlayButtonWould() {
        Open();
        const QString recording = bench_->folder.path() + "/run.dat";
        QFile file(recording);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 5; ++i) {
            const std::vector<std::uint8_t> frame = EncodeFrame(RecordEncoder().Message("hello").Take());
            file.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
        }
        file.close();
        const QByteArray saved = SettingsBytes();

        StartupOptions options;
        options.playFile = recording.toStdString();
        // Held, the playback cannot end before it is seen playing.
        link_->flags.paused = true;
        window_->ApplyStartupOptions(options);
        QCOMPARE(Button("playButton")->text(), QString("Stop"));
        QVERIFY(!link_->flags.IsStopped());
        link_->flags.paused = false;
        QTRY_COMPARE_WITH_TIMEOUT(Button("playButton")->text(), QString("Play"), 20000);
        QCOMPARE(FramesDecoded(bench_->state), std::uint64_t{5});
        QCOMPARE(SettingsBytes(), saved);
    }

    // Help, version and mistakes are answered before the program needs a display: with a display system
    // that does not exist, opening a window would end the program otherwise.
    void helpAndMistakesEndTheProgramBeforeAnyWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: nimbra [OPTION]..."
                              << "";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "nimbra " NIMBRA_VERSION "\n"
                                 << "";
        QTest::newRow("unknown option") << QStringList{"--colour", "red"} << 2 << ""
                                        << "nimbra: unknown option '--colour' (see nimbra --help)\n";
        QTest::newRow("bad baud rate") << QStringList{"--baud", "1234"} << 2 << ""
                                       << "nimbra: --baud takes one of the baud list's rates";
        QTest::newRow("missing value") << QStringList{"--run", "--port"} << 2 << ""
                                       << "nimbra: --port needs a value (see nimbra --help)\n";
        QTest::newRow("unknown view") << QStringList{"--view", "array,charts"} << 2 << ""
                                      << "not 'charts' (see nimbra --help)\n";
        QTest::newRow("a report without its time")
            << QStringList{"--latency-report", "latency.json"} << 2 << ""
            << "nimbra: --latency-report belongs to --quit-after: the report is written as the program quits "
               "(see nimbra --help)\n";
        QTest::newRow("no time to quit after") << QStringList{"--quit-after", "soon"} << 2 << ""
                                               << "nimbra: --quit-after takes a number of seconds above 0";
    }
    // The built program runs in a child process through env, with a display platform that does not
    // exist and NIMBRA_INI pointing into the temporary folder. Help and version exit with 0 and
    // mistakes with 2, and the settings file must never be created.
    void helpAndMistakesEndTheProgramBeforeAnyWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const QString settings = bench_->folder.path() + "/untouched.ini";
        std::vector<std::string> command = {"QT_QPA_PLATFORM=nowhere", "NIMBRA_INI=" + settings.toStdString(),
                                            NIMBRA_PATH};
        for (const QString& argument : arguments) command.push_back(argument.toStdString());
        const testing::ProcessResult result = testing::RunProcess("/usr/bin/env", command);
        QVERIFY2(result.exitCode == exitCode, result.err.c_str());
        QVERIFY2(QString::fromStdString(result.out).startsWith(out), result.out.c_str());
        QVERIFY2(err.isEmpty() ? result.err.empty() : QString::fromStdString(result.err).contains(err),
                 result.err.c_str());
        QVERIFY(!QFile::exists(settings));
    }

    // The health line gives paints per second for each shown view. The first reading shows the
    // jump to the set counts; the next one shows 0/s, since the counts stay still.
    void theHealthLineShowsThePaintsPerSecondOfEachShownView() {
        Open();
        FakeView* data = OpenFakeView(ViewKind::Channel, "dataBox");
        FakeView* array = OpenFakeView(ViewKind::Array, "arrayBox");
        data->paints = 7;
        array->paints = 120;
        const QString idle = "0 frames/s, 0 bytes/s, 0 bad frames, 0 dropped frames, 0 skipped while paused";
        QTRY_COMPARE_WITH_TIMEOUT(HealthLine(), idle + " | data 7/s | array 120/s", 10000);
        QTRY_COMPARE_WITH_TIMEOUT(HealthLine(), idle + " | data 0/s | array 0/s", 10000);

        // A hidden view is not painting: it leaves the line, and comes back counting from where it was.
        QTest::mouseClick(Find<QCheckBox>("arrayBox"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(HealthLine(), idle + " | data 0/s", 10000);
        QTest::mouseClick(Find<QCheckBox>("arrayBox"), Qt::LeftButton);
        // Counting resumes from the stored count, so 60 more paints read as 60/s.
        array->paints += 60;
        QTRY_COMPARE_WITH_TIMEOUT(HealthLine(), idle + " | data 0/s | array 60/s", 10000);
    }

    // Each view's and its own windows' latencies follow their paints; none recorded, no milliseconds.
    void theHealthLineShowsTheMedianAndP99LatencyOfEachView() {
        // With one latency recorded, the median and the 99th percentile are equal, which the
        // back-references \1 and \2 require. Each must also be at least as old as the latency that
        // was made.
        Open();
        FakeView* data = OpenFakeView(ViewKind::Channel, "dataBox");
        FakeView* array = OpenFakeView(ViewKind::Array, "arrayBox");
        data->ownedName = "graphs";
        data->ownedPaints = 5;
        array->services.latency.Showing(InputClock::now() - std::chrono::milliseconds(9));
        array->services.latency.Flushed();
        data->services.ownedWindowsLatency.Showing(InputClock::now() - std::chrono::milliseconds(30));
        data->services.ownedWindowsLatency.Flushed();
        // One latency each, at least as old as it was made: its own median and 99th percentile.
        const QRegularExpression line(
            " \\| data 0/s \\| graphs [0-9]+/s ([0-9]+)/\\1 ms \\| array 0/s ([0-9]+)/\\2 ms$");
        QTRY_VERIFY_WITH_TIMEOUT(line.match(HealthLine()).hasMatch(), 10000);
        const QRegularExpressionMatch match = line.match(HealthLine());
        QVERIFY2(match.captured(1).toInt() >= 30, qPrintable(HealthLine()));
        QVERIFY2(match.captured(2).toInt() >= 9, qPrintable(HealthLine()));
    }

    // With the console open and the array view painting every 20 ms, the console's link line
    // during a run must end with the array's paints per second.
    void theConsolesLinkLineShowsThePaintsPerSecondToo() {
        const QString previous = QDir::currentPath();
        QDir::setCurrent(bench_->folder.path());
        const auto goBack = qScopeGuard([&previous] { QDir::setCurrent(previous); });
        Open(true);
        QTest::mouseClick(Find<QCheckBox>("messageBox"), Qt::LeftButton);
        diag::ConsoleWindow* console = diag::ConsoleWindow::OpenedConsoleWindow();
        QVERIFY(console != nullptr);
        FakeView* array = OpenFakeView(ViewKind::Array, "arrayBox");
        // Some paints every second, as a view keeping up with the frames would.
        QTimer painter;
        QObject::connect(&painter, &QTimer::timeout, [array] { ++array->paints; });
        painter.start(20);
        Click("runButton");
        const QRegularExpression linkLine(
            " link: [0-9]+ frames/s, .* skipped while paused \\| array [0-9]+/s\n");
        QTRY_VERIFY_WITH_TIMEOUT(
            console->findChild<QPlainTextEdit*>() &&
                linkLine.match(console->findChild<QPlainTextEdit*>()->toPlainText()).hasMatch(),
            30000);
        Click("runButton");
        Settle();
        QTest::mouseClick(Find<QCheckBox>("messageBox"), Qt::LeftButton);
    }
};

// Creates the application Qt Test needs for widgets and runs every private slot of MainWindowTest.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
