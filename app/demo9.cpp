/*
 * Runs the program's frameless main window. It builds the controls, restores their saved choices
 * and starts the once-a-second countdown and link-health timers, and only then connects the
 * handlers that write choices back to the settings file. RUN, PAUSE, sending and the countdown go
 * through controller_, and playback goes through player_; both share services_.link.flags, whose
 * stopped flag decides which controls are enabled. ApplyStartupOptions replays the command line's
 * choices through the same handlers a click would use. Closing asks the controller to stop, then
 * polls until it is idle before ending the program.
 */
#include "app/demo9.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "app/about_dialog.h"
#include "app/main_window_logic.h"
#include "app/port_list.h"
#include "assets/app_icon.h"
#include "assets/button_faces.h"
#include "assets/panel_picture.h"
#include "diag/console_window.h"
#include "diag/exported_printing.h"
#include "settings/settings_location.h"
#include "ui/dialog_units.h"
#include "ui/face_button.h"
#include "ui/frameless_window.h"
#include "ui/screen_placement.h"

namespace nimbra {

// The button faces by their picture numbers.
using namespace assets;

namespace {

constexpr int kCountdownPeriodMs = 1000;
// Closing first waits this long, then checks every kStopPollMs whether the controller is idle.
constexpr int kCloseWaitMs = 800;
constexpr int kStopPollMs = 5;  // after the X button's wait, until the stop it asked for is done

QString TwoDigits(int value) {
    // Zero-padded to two digits: 7 shows as "07", and 100 or more shows all its digits.
    return QString::asprintf("%02d", value);
}

void SelectSaved(QComboBox& list, int index) {
    // A saved index outside the list, as when the list has grown shorter, leaves the current
    // selection as it is.
    if (index >= 0 && index < list.count()) list.setCurrentIndex(index);
}

}  // namespace

Demo_9::Demo_9(MainWindowServices services, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog),
      services_(std::move(services)),
      saveFailures_(services_.settings.OnSaveFailure([this](const SaveFailure& failure) {
          // exchange makes only the first save failure show an error for this window's lifetime;
          // later failures are dropped.
          if (!saveFailureShown_.exchange(true)) ShowError(SaveFailureMessage(failure));
      })),
      i2cPanel_(services_.settings, services_.link.i2c) {
    setWindowTitle("NIMBRA");
    setWindowIcon(assets::AppIcon());
    setFixedSize(DialogRect(0, 0, 246, 142).size());
    MoveByBody(*this);
    panel_ = assets::PanelPicture(size());
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, 493, 285), 3, 3);
    // The mask clips the frameless window to a rectangle with corners rounded by 3 pixels, so the
    // panel's corners are neither painted nor clickable.
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));

    // Created before the controls and Initialise, since Initialise's timers and handlers call into
    // them.
    controller_ = std::make_unique<RunController>(services_.link, services_.state, *this, services_.console);
    player_ = std::make_unique<ReplayPlayer>(services_.link.flags, services_.link.declaredLength,
                                             services_.state, services_.console, *this);
    BuildControls();
    Initialise();
    // The filter is application-wide, so key presses in any of this window's child widgets reach
    // eventFilter first.
    qApp->installEventFilter(this);
}

Demo_9::~Demo_9() {
    // Removed first, so no key press reaches eventFilter while members are being torn down.
    qApp->removeEventFilter(this);
    FreeViews();
    if (saveThread_.joinable()) saveThread_.join();
    player_.reset();
    controller_.reset();
    // The handler set in Initialise captures this, so it is replaced by an empty one before the
    // window goes.
    services_.link.recorder.SetWriteFailedHandler({});
    if (consoleOpen_) {
        diag::ConsoleWindow::CloseConsoleWindow();
        orvel_fileclose();
    }
}

void Demo_9::Initialise() {
    SettingsFile& settings = services_.settings;
    // The fields filled below save their keys back; the file is rewritten once for all of them.
    const SettingsFile::WriteBatch fieldsSavedBack(settings);
    RunFlags& flags = services_.link.flags;

    FillPortList();
    SelectSaved(*baudList_, settings.GetInt(kNimbraSection, "BaudRate", 6));

    // The stopped flag is set before ApplyEnableControls and UpdateI2cPanel read IsStopped below.
    flags.stopped = 1;
    sixteenBitBox_->setChecked(settings.GetInt(kNimbraSection, kSixteenBitKey, kSixteenBitWhenUnset) != 0);
    SelectSaved(*protocolList_, settings.GetInt(kNimbraSection, "protocolCombo", 0));
    // Read back from the list rather than from the setting, so an out-of-range saved index cannot
    // reach the flags.
    flags.protocolMode = protocolList_->currentIndex();

    // Filling a field counts as typing into it: its handler parses the text and saves it again.
    const I2cPanel::FieldTexts texts = i2cPanel_.SavedTexts();
    for (int i = 0; i < I2cPanel::kAddressFields; ++i) {
        addressEdits_[i]->setText(QString::fromStdString(texts.addresses[i]));
        i2cPanel_.OnAddressChanged(i, texts.addresses[i]);
    }
    readEdit_->setText(QString::fromStdString(texts.readLength));
    i2cPanel_.OnReadLengthChanged(texts.readLength);
    indexEdit_->setText(QString::fromStdString(texts.byteIndex));
    i2cPanel_.OnByteIndexChanged(texts.byteIndex);
    write1Edit_->setText(QString::fromStdString(texts.write1));
    write2Edit_->setText(QString::fromStdString(texts.write2));
    timerBox_->setChecked(settings.GetInt(kNimbraSection, "dataTimerCheck", 0) != 0);
    // The saved seconds go through OnTimerEditChanged, which also loads the countdown flags and
    // label. That saves the key once more, inside the batch.
    timerEdit_->setText(QString::number(settings.GetInt(kNimbraSection, "dataTimerEdit", 10)));
    OnTimerEditChanged(timerEdit_->text());
    services_.link.i2c.TakePendingWrite();

    ApplyProtocolControls(flags.protocolMode);
    ShowRecording(false);
    pauseButton_->SetFaces(kPauseNormal, kPauseNormal);
    playButton_->SetFaces(kPlayIdle, kPlayIdle);
    UpdateI2cPanel();

    SelectSaved(*modelList_, settings.GetInt(kNimbraSection, "modelSelect", 0));
    ApplyEnableControls();
    runButton_->SetFaces(kRunIdleUp, kRunIdleDown);
    closeButton_->SetFaces(kCloseUp, kCloseDown);
    aboutButton_->SetFaces(kAboutUp, kAboutDown);
    services_.state.SetInitialValues();

    countdownTimer_ = new QTimer(this);
    connect(countdownTimer_, &QTimer::timeout, this,
            [this] { controller_->CountdownTick(timerBox_->isChecked()); });
    countdownTimer_->start(kCountdownPeriodMs);
    healthTimer_ = new QTimer(this);
    connect(healthTimer_, &QTimer::timeout, this, &Demo_9::ReportLinkHealth);
    healthTimer_->start(1000);

    // Handlers are connected last, so that filling the controls above saves nothing it need not.
    connect(portList_, &QComboBox::activated, this, [this](int index) {
        // A port picked by hand replaces one named on the command line, so a later FillPortList
        // selects by the saved index again.
        commandLinePortPicked_ = false;
        services_.settings.WriteInt(kNimbraSection, "ComPortBox", index);
    });
    connect(baudList_, &QComboBox::activated, this,
            [this](int index) { services_.settings.WriteInt(kNimbraSection, "BaudRate", index); });
    connect(modelList_, &QComboBox::activated, this,
            [this](int index) { services_.settings.WriteInt(kNimbraSection, "modelSelect", index); });
    connect(protocolList_, &QComboBox::activated, this, &Demo_9::OnProtocolChanged);
    connect(runButton_, &QAbstractButton::clicked, this, &Demo_9::OnRunClicked);
    connect(pauseButton_, &QAbstractButton::clicked, this, &Demo_9::OnPause);
    connect(sixteenBitBox_, &QCheckBox::clicked, this, [this](bool checked) {
        services_.settings.WriteString(kNimbraSection, kSixteenBitKey, checked ? "1" : "0");
    });
    connect(timerBox_, &QCheckBox::clicked, this, [this](bool checked) {
        timerEdit_->setEnabled(checked);
        services_.settings.WriteString(kNimbraSection, "dataTimerCheck", checked ? "1" : "0");
    });
    connect(timerEdit_, &QLineEdit::textEdited, this, &Demo_9::OnTimerEditChanged);
    connect(messageBox_, &QCheckBox::clicked, this, &Demo_9::OnMessageClicked);
    for (int kind = 0; kind < kViewKinds; ++kind) {
        connect(viewBoxes_[kind], &QCheckBox::clicked, this,
                [this, kind](bool checked) { OnViewToggled(static_cast<ViewKind>(kind), checked); });
    }
    for (int i = 0; i < I2cPanel::kAddressFields; ++i) {
        connect(addressEdits_[i], &QLineEdit::textEdited, this,
                [this, i](const QString& text) { i2cPanel_.OnAddressChanged(i, text.toStdString()); });
    }
    connect(readEdit_, &QLineEdit::textEdited, this,
            [this](const QString& text) { i2cPanel_.OnReadLengthChanged(text.toStdString()); });
    connect(indexEdit_, &QLineEdit::textEdited, this,
            [this](const QString& text) { i2cPanel_.OnByteIndexChanged(text.toStdString()); });
    connect(sendButton_, &QAbstractButton::clicked, this, [this] {
        i2cPanel_.OnSend(write1Edit_->text().toStdString(), write2Edit_->text().toStdString());
    });
    connect(cmdButton_, &QAbstractButton::clicked, this, &Demo_9::SendCommandLine);
    connect(recordButton_, &QAbstractButton::clicked, this, &Demo_9::OnRecordButton);
    services_.link.recorder.SetWriteFailedHandler([this](const std::string& reason) {
        // Only the recording display goes through OnGuiThread; the message goes straight to
        // ShowError.
        OnGuiThread([this] { ShowRecording(false); });
        ShowError(reason);
    });
    connect(playButton_, &QAbstractButton::clicked, this, &Demo_9::OnPlayButton);
    connect(aboutButton_, &QAbstractButton::clicked, this, [this] {
        // Modal: exec runs until the About box closes.
        CAbout about(this);
        about.exec();
    });
    connect(closeButton_, &QAbstractButton::clicked, this, &Demo_9::OnCloseButton);
}

// Rebuilds the list from the system's ports, each with its description as a tooltip. It then
// selects the command-line port if one was picked, and the saved index otherwise.
void Demo_9::FillPortList() {
    portList_->clear();
    for (const PortEntry& port : services_.ports.Ports()) {
        portList_->addItem(port.name);
        portList_->setItemData(portList_->count() - 1, port.description, Qt::ToolTipRole);
    }
    // A pseudo-terminal or a device path is not among the system's ports.
    if (!commandLinePort_.isEmpty() && portList_->findText(commandLinePort_) < 0) {
        portList_->addItem(commandLinePort_);
        portList_->setItemData(portList_->count() - 1, "Named on the command line", Qt::ToolTipRole);
    }
    if (commandLinePortPicked_) {
        // The port was added above when missing, so findText finds it.
        portList_->setCurrentIndex(portList_->findText(commandLinePort_));
        return;
    }
    // A saved entry that is no longer listed selects nothing, so that RUN asks for a port instead of
    // opening whichever adapter took its place.
    const int saved = services_.settings.GetInt(kNimbraSection, "ComPortBox", 0);
    // Example: a saved index of 3 with two ports listed selects -1, an empty selection.
    portList_->setCurrentIndex(saved < portList_->count() ? saved : -1);
}

void Demo_9::ApplyEnableControls() {
    const bool stopped = services_.link.flags.IsStopped();
    // RunControlsFor decides from the stopped flag whether the four lists and PAUSE are usable;
    // RUN and the 16-bit box are enabled here either way.
    const RunControlsState state = RunControlsFor(stopped);
    const std::array<QComboBox*, 4> lists = {portList_, protocolList_, baudList_, modelList_};
    for (QComboBox* list : lists) list->setEnabled(state.listsEnabled);
    UpdateI2cPanel();
    sixteenBitBox_->setEnabled(true);
    pauseButton_->setText("&PAUSE");
    pauseButton_->setEnabled(state.pauseEnabled);
    runButton_->setEnabled(true);
}

void Demo_9::UpdateI2cPanel() {
    // Whether the I2C fields and the send button are usable depends on the protocol and on whether
    // a run is on.
    const I2cPanelState panel =
        I2cPanelFor(services_.link.flags.protocolMode, services_.link.flags.IsStopped());
    sendButton_->setEnabled(panel.sendEnabled);
    sendButton_->SetFaces(panel.sendFaces.up, panel.sendFaces.down);
    addressEdits_[0]->setEnabled(panel.address1Enabled);
    for (int i = 1; i < I2cPanel::kAddressFields; ++i)
        addressEdits_[i]->setEnabled(panel.addresses2To5Enabled);
    readEdit_->setEnabled(panel.readEnabled);
    indexEdit_->setEnabled(panel.readEnabled);
    write1Edit_->setEnabled(panel.writeEnabled);
    write2Edit_->setEnabled(panel.writeEnabled);
}

void Demo_9::ApplyProtocolControls(int protocolMode) {
    const ProtocolControlsState state = ProtocolControlsFor(protocolMode);
    sixteenBitBox_->setEnabled(state.sixteenBitEnabled);
    commandLine_->setEnabled(state.commandLineEnabled);
    cmdButton_->setEnabled(state.commandLineEnabled);
    cmdButton_->SetFaces(state.cmdFaces.up, state.cmdFaces.down);
}

void Demo_9::OnProtocolChanged(int index) {
    services_.settings.WriteInt(kNimbraSection, "protocolCombo", index);
    UseProtocol(index);
}

void Demo_9::UseProtocol(int protocolMode) {
    services_.link.flags.protocolMode = protocolMode;
    ApplyProtocolControls(protocolMode);
    // The I2C panel is refreshed only while stopped; during a run it is left as it is.
    if (services_.link.flags.IsStopped()) UpdateI2cPanel();
}

void Demo_9::ApplyStartupOptions(const StartupOptions& options) {
    // Only the handlers of the user's own actions save: selecting entries here saves nothing.
    if (options.port) {
        commandLinePort_ = QString::fromStdString(*options.port);
        // Marks the port as picked, so FillPortList selects it instead of the saved index.
        commandLinePortPicked_ = true;
        FillPortList();
    }
    if (options.protocolMode) {
        // setCurrentIndex emits no activated signal, so the saving handlers connected in
        // Initialise do not run for these choices.
        protocolList_->setCurrentIndex(*options.protocolMode);
        UseProtocol(*options.protocolMode);
    }
    if (options.baudIndex) baudList_->setCurrentIndex(*options.baudIndex);
    if (options.run) {
        // Stored before RUN is pressed, so it is in place when the run begins.
        pauseAfterRunBegins_ = options.pauseAfterSeconds;
        OnRunClicked();
    }
    // After RUN: the screen view's mode command then reaches the device once its port is open.
    for (const ViewKind kind : options.views) {
        const auto index = static_cast<std::size_t>(kind);
        // A kind without a factory has no view to open, so it is warned about and skipped.
        if (!viewFactories_[index]) {
            qWarning("nimbra: the %s view is not available in this build",
                     std::string(kViewNames[index]).c_str());
            continue;
        }
        // click() toggles the box and emits clicked, which opens the view through OnViewToggled as
        // a user's click would. A box that is already checked is left alone, since clicking it
        // would close the view.
        if (!viewBoxes_[index]->isChecked()) viewBoxes_[index]->click();
    }
    // Graph windows open only when the channel view exists, which --graphs arranges by adding that
    // view to options.views.
    if (const std::unique_ptr<LiveView>& channelView = views_[static_cast<std::size_t>(ViewKind::Channel)])
        for (const int channel : options.graphs) channelView->OpenOwnedWindow(channel);
    // Last, so that the small player window finds room among the views rather than they around it.
    if (options.playSpeed) playSpeed_ = *options.playSpeed;
    if (options.playFile)
        StartPlayback(QString::fromStdString(*options.playFile),
                      options.playAt.value_or(StartupOptions::PlayStart{}));
}

void Demo_9::OnTimerEditChanged(const QString& text) {
    // The reload and the current value both take the new seconds, so the countdown restarts from
    // them.
    const int seconds = CountdownSecondsFromText(text.toStdString());
    services_.link.flags.countdownReload = seconds;
    services_.link.flags.countdownValue = seconds;
    countdownLabel_->setText(TwoDigits(seconds));
    services_.settings.WriteInt(kNimbraSection, "dataTimerEdit", seconds);
}

void Demo_9::OnMessageClicked(bool checked) {
    if (checked && !consoleOpen_) {
        // consoleOpen_ records whether startConsoleWin returned a window, so after a failed open,
        // checking the box again tries once more.
        consoleOpen_ = startConsoleWin(160, 25, "NIMBRA MESSAGE") != nullptr;
        if (diag::ConsoleWindow* console = diag::ConsoleWindow::OpenedConsoleWindow())
            PlaceBeside(*console, *this, OpenViewWindows(), MainWindowSide::Below);
    } else if (!checked) {
        diag::ConsoleWindow::CloseConsoleWindow();
        orvel_fileclose();
        consoleOpen_ = false;
    }
}

void Demo_9::SendCommandLine() {
    controller_->SendText(CommandLineToSend(commandLine_->text().toStdString()));
}

void Demo_9::OnCloseButton() {
    // Disabled at once, so a second press cannot start another stop and another wait.
    closeButton_->setEnabled(false);
    controller_->StopRun();
    // Views close now; their objects are freed only in EndWhenStopped.
    for (std::unique_ptr<LiveView>& view : views_)
        if (view) view->Window().close();
    if (consoleOpen_) {
        diag::ConsoleWindow::CloseConsoleWindow();
        consoleOpen_ = false;
    }
    // The stop runs on the controller's thread meanwhile; the window stays responsive.
    QTimer::singleShot(kCloseWaitMs, this, &Demo_9::EndWhenStopped);
}

void Demo_9::EndWhenStopped() {
    if (!controller_->IsIdle()) {
        QTimer::singleShot(kStopPollMs, this, &Demo_9::EndWhenStopped);
        return;
    }
    FreeViews();
    // Status 0 is the exit status for a closed window.
    services_.endProgram(0);
}

void Demo_9::reject() {
    // Frees the views before the dialog's own rejection closes it.
    FreeViews();
    QDialog::reject();
}

bool Demo_9::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in this window's own widgets are looked at; every other event passes on
    // untouched.
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter sends the command line only in UART mode, but it is consumed in every mode, so the
        // dialog's default-button handling never sees it.
        if (services_.link.flags.protocolMode == static_cast<int>(Protocol::Uart)) SendCommandLine();
        return true;
    }
    // Escape is consumed too, so it does not reject the dialog; other keys pass on.
    return key == Qt::Key_Escape;
}

void Demo_9::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The panel picture, made at the window's size in the constructor, fills the whole window.
    painter.drawImage(rect(), panel_);
}

}  // namespace nimbra
