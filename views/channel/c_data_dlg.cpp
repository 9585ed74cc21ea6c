/*
 * Runs the frameless channel data window: one text progress bar per channel, a range edit for each
 * group of channels, graph-setting edits, and buttons for start and stop, raw CSV recording, graph
 * windows and capture. A ChannelUpdater produces values on its update thread, and its news
 * callback prompts one of two ScreenRatePrompts, which later call ShowBars or ShowGraphs. Those
 * take the newest values from the updater and pass them to the bars or to ChannelGraphs. Each edit
 * stores its value in graphSettings_ and the settings file whenever its text changes, so
 * Initialise's filling of the edits also saves them. Closing stops the updater and hides the
 * window instead of destroying it.
 */
#include "views/channel/c_data_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "assets/view_backgrounds.h"
#include "link/i2c_values.h"
#include "settings/settings_location.h"
#include "ui/dialog_units.h"
#include "ui/frameless_window.h"
#include "ui/paint_latency.h"
#include "ui/screen_rate_prompt.h"
#include "views/array/rgb_qcolor.h"
#include "views/channel/c_memo_edit_dlg.h"
#include "views/channel/c_text_progress_ctrl.h"
#include "views/channel/channel_names.h"
#include "views/graph/graph_window_logic.h"

namespace nimbra {

namespace {

// How long the window waits after stopping the updater before it hides.
constexpr int kCloseWaitMs = 200;
constexpr int kCornerSize = 5;
constexpr int kNameCapacity = 256;
// Settings keys for the four range edits, indexed by group.
constexpr std::array<const char*, 4> kRangeKeys{"MAX_RANGE1", "MAX_RANGE2", "MAX_RANGE3", "MAX_RANGE4"};

}  // namespace

ChannelViewDialogs StandardChannelViewDialogs() {
    // Returns an empty string when the dialog is cancelled or no file is chosen; OnRawClicked
    // treats that as unticking the box.
    return {.chooseRawFile = [](QWidget& parent) {
        QFileDialog dialog(&parent, QString(), QString(), "Save Raw data (*.csv);;All Files(*.*)");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("csv");
        dialog.setOption(QFileDialog::ReadOnly, false);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().front();
    }};
}

CDataDlg::CDataDlg(QWidget& owner, ViewServices services, ChannelViewDialogs dialogs)
    : QDialog(&owner, Qt::Window | Qt::FramelessWindowHint),
      services_(std::move(services)),
      dialogs_(std::move(dialogs)),
      updater_(std::make_unique<ChannelUpdater>(
          ChannelSources{services_.state, services_.declaredLength, services_.settings},
          // Set below, before any pass can run.
          [this](ChannelUpdater::News news) {
              (news == ChannelUpdater::News::Graphs ? graphsPrompt_ : barsPrompt_)->Prompt();
          })) {
    setObjectName("channelView");
    setWindowTitle("DATA");
    // Two prompts let bars and graphs each ask for their own show, independently of each other.
    barsPrompt_ = std::make_unique<ScreenRatePrompt>(*this, [this] { ShowBars(); });
    graphsPrompt_ = std::make_unique<ScreenRatePrompt>(*this, [this] { ShowGraphs(); });
    RecordFlushes(*this, services_.latency);
    setFixedSize(SmallDialogRect(0, 0, 421, 288).size());
    MoveByBody(*this);
    // The dialog units are those of a narrow 8-point face; our wider one fits the same boxes at 7. Set
    // through a style sheet, as the main window's sheet, which this window inherits, decides fonts.
    setStyleSheet("QWidget { font: 7pt \"DejaVu Sans\"; }");
    // Made once at the fixed size set above, so it must come after setFixedSize.
    background_ = assets::ChannelViewBackground(size());
    // ChannelGraphs holds the settings, graphSettings_ and the updater, so these must outlive it;
    // the destructor therefore resets graphs_ before updater_.
    graphs_ = std::make_unique<ChannelGraphs>(*this, services_.settings, graphSettings_, *updater_,
                                              services_.ownedWindowsLatency, [this](const TilingPlan& plan) {
                                                  // Shown in the edits, which save them as if typed.
                                                  if (plan.heightChanged)
                                                      heightEdit_->setText(QString::number(plan.height));
                                                  if (plan.widthChanged)
                                                      widthEdit_->setText(QString::number(plan.width));
                                              });
    // Controls must exist before handlers are connected, and handlers must be connected before
    // Initialise fills the edits, because the handlers store the values.
    BuildControls();
    ConnectHandlers();
    Initialise();
}

CDataDlg::~CDataDlg() {
    // The update thread ends before the graph windows and the bars it feeds go.
    updater_->Stop();
    graphs_.reset();
    updater_.reset();
    // The prompts go after the updater, whose news callback calls them.
    barsPrompt_.reset();
    graphsPrompt_.reset();
}

std::uint64_t CDataDlg::OwnedWindowsPaintCount() const {
    return graphs_->PaintCount();
}

void CDataDlg::ConnectHandlers() {
    SettingsFile& settings = services_.settings;
    connect(closeButton_, &QPushButton::clicked, this, &CDataDlg::OnClose);
    connect(startButton_, &QPushButton::clicked, this, &CDataDlg::StartStop);
    connect(hexBox_, &QCheckBox::toggled, this, [this](bool checked) { updater_->SetShowHex(checked); });
    connect(deltaBox_, &QCheckBox::toggled, this, [this](bool checked) { updater_->SetDelta(checked); });
    connect(rawBox_, &QCheckBox::clicked, this, &CDataDlg::OnRawClicked);
    // The group index is captured by value, so each handler rescales only its own group of bars.
    for (int group = 0; group < 4; ++group)
        connect(rangeEdits_[group], &QLineEdit::textChanged, this,
                [this, group](const QString& text) { OnRangeEdited(group, text); });

    // Ties an integer edit to one GraphSettings field through a member pointer, and to its
    // settings key.
    const auto integerSetting = [this, &settings](QLineEdit* edit, std::int32_t GraphSettings::*field,
                                                  const char* key) {
        // settings refers to services_.settings, which lives as long as the dialog, so capturing
        // it by reference is valid for every later edit.
        connect(edit, &QLineEdit::textChanged, this, [this, &settings, field, key](const QString& text) {
            const int value = ParseDecimalPrefix(text.toStdString());
            graphSettings_.*field = value;
            settings.WriteInt(kNimbraSection, key, value);
        });
    };
    integerSetting(widthEdit_, &GraphSettings::graphWidth, "GraphWidth");
    integerSetting(heightEdit_, &GraphSettings::graphHeight, "GraphHeight");
    integerSetting(dataMinEdit_, &GraphSettings::graphDataMin, "GraphDataMin");
    integerSetting(dataMaxEdit_, &GraphSettings::graphDataMax, "GraphDataMax");
    connect(xMaxEdit_, &QLineEdit::textChanged, this, [this, &settings](const QString& text) {
        // Shown as the graph windows keep it; the edit then changes again.
        const QString bounded = QString::fromStdString(BoundedXMaxText(text.toStdString()));
        // Returning here keeps out-of-bounds text from being stored; the handler call caused by
        // setText stores the bounded text instead.
        if (bounded != text) {
            xMaxEdit_->setText(bounded);
            return;
        }
        graphSettings_.graphXmaxText = text.toStdString();
        settings.WriteString(kNimbraSection, "GraphXmax", graphSettings_.graphXmaxText);
        graphs_->SetXmaxText(text);
    });
    connect(limitEdit_, &QLineEdit::textChanged, this, [this, &settings](const QString& text) {
        graphSettings_.graphLimitText = text.toStdString();
        settings.WriteString(kNimbraSection, "GraphLimit", graphSettings_.graphLimitText);
        graphs_->SetLimitText(text);
    });
    connect(clearButton_, &QPushButton::clicked, this, [this] {
        // The prompt makes the cleared charts show at the next refresh.
        graphs_->ClearCharts();
        graphsPrompt_->Prompt();
    });
    connect(pauseButton_, &QPushButton::clicked, this, [this] { graphs_->TogglePause(); });
    connect(captureButton_, &QPushButton::clicked, this, [this] { Capture(); });
    for (int channel = 0; channel < kChannelCount; ++channel) {
        connect(renameArrows_[channel], &QToolButton::clicked, this,
                [this, channel] { OpenRenameBox(channel); });
        connect(graphArrows_[channel], &QToolButton::clicked, this,
                [this, channel] { ToggleGraph(channel); });
    }
}

void CDataDlg::Initialise() {
    SettingsFile& settings = services_.settings;
    // The edits filled below save their keys back; the file is rewritten once for all of them.
    const SettingsFile::WriteBatch editsSavedBack(settings);
    rawBox_->setChecked(false);
    // Filling an edit counts as typing into it: each value is saved back at once.
    for (int group = 0; group < 4; ++group)
        rangeEdits_[group]->setText(
            QString::number(settings.GetInt(kNimbraSection, kRangeKeys[group], 1000)));
    widthEdit_->setText(QString::number(settings.GetInt(kNimbraSection, "GraphWidth", 100)));
    heightEdit_->setText(QString::number(settings.GetInt(kNimbraSection, "GraphHeight", 100)));
    dataMinEdit_->setText(QString::number(settings.GetInt(kNimbraSection, "GraphDataMin", 0)));
    dataMaxEdit_->setText(QString::number(settings.GetInt(kNimbraSection, "GraphDataMax", 65535)));
    xMaxEdit_->setText(
        QString::fromStdString(settings.GetString(kNimbraSection, "GraphXmax", "50", kGraphTextCapacity)));
    limitEdit_->setText(
        QString::fromStdString(settings.GetString(kNimbraSection, "GraphLimit", "100", kGraphTextCapacity)));
    // A channel with no saved name is named by its own key.
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const std::string key = ChannelKey(channel);
        const std::string name = settings.GetString(kNimbraSection, key, key, kNameCapacity);
        names_[channel] = QString::fromStdString(name);
        updater_->SetName(channel, name);
        bars_[channel]->SetText(names_[channel]);
        // Every bar starts at position 0 until the first pass brings values.
        bars_[channel]->SetPos(0);
        bars_[channel]->update();
    }
    SetRoundedOutline(*this, kCornerSize);
}

void CDataDlg::OnRangeEdited(int group, const QString& text) {
    const int range = ParseDecimalPrefix(text.toStdString());
    for (int channel = group * kGroupSize; channel < (group + 1) * kGroupSize; ++channel) {
        bars_[channel]->SetRange(0, range);
        // A pass sets every bar's position again; one that brings the same values gives the window
        // nothing, so the new range is applied here as that pass would have.
        if (updating_) bars_[channel]->SetPos(bars_[channel]->Pos());
    }
    services_.settings.WriteInt(kNimbraSection, kRangeKeys[group], range);
}

void CDataDlg::StartStop() {
    // updating_ tracks whether the updater runs; the button caption always names the next action.
    if (updating_) {
        updating_ = false;
        updater_->Stop();
        startButton_->setText("START");
    } else {
        updating_ = true;
        startButton_->setText("STOP");
        updater_->Start();
    }
}

void CDataDlg::ShowLatest() {
    ShowBars();
    ShowGraphs();
}

void CDataDlg::ShowBars() {
    paintedThisShow_ = false;
    // Bars are touched only when TakeBars succeeds, and only then is barsInput_ passed on to the
    // latency record.
    if (updater_->TakeBars(takenBars_, &barsInput_)) {
        services_.latency.Showing(barsInput_);
        for (int channel = 0; channel < kChannelCount; ++channel) {
            const BarUpdate& update = takenBars_[channel];
            // A bar that the pass did not refresh keeps what it shows.
            if (!update.refreshed) continue;
            CTextProgressCtrl& bar = *bars_[channel];
            const QString text = QString::fromStdString(update.text);
            const bool textChanged = text != bar.Text();
            bar.SetText(text);
            // The colour goes on before the bar repaints, so a bar always shows its value's sign.
            if (update.colourSet) bar.SetBarColour(ToQColor(update.colour));
            bar.SetPos(update.position);
            // A bar repaints by itself only when its length moves by a pixel, which a full bar's never
            // does: the number it shows must still be the newest. This runs at most once per screen
            // refresh.
            if (textChanged) bar.update();
        }
    }
    // A failed write unticks the box and is reported here; setChecked does not emit clicked, so
    // OnRawClicked does not run for it.
    const std::string writeError = updater_->RawFile().TakeWriteError();
    if (!writeError.empty()) {
        rawBox_->setChecked(false);
        ShowFileError("rawWriteErrorBox", QString("The raw data file %1 could not be written.").arg(rawPath_),
                      QString::fromStdString(writeError));
    }
}

void CDataDlg::ShowGraphs() {
    // Windows whose turn has not come yet are shown at the next refresh.
    if (graphs_->Refresh()) graphsPrompt_->Prompt();
}

void CDataDlg::ToggleGraph(int channel) {
    graphs_->Toggle(channel, names_[channel]);
    graphsPrompt_->Prompt();
}

void CDataDlg::OpenOwnedWindow(int channel) {
    // Toggles only a closed graph, because ToggleGraph would close an open one.
    if (!GraphOpen(channel)) ToggleGraph(channel);
}

void CDataDlg::OpenRenameBox(int channel) {
    // One rename box at a time: the old box's connections to this dialog are cut before it is
    // deleted.
    if (renameBox_) {
        renameBox_->disconnect(this);
        delete renameBox_;
    }
    auto* box = new CMemoEditDlg(this, channel, names_[channel]);
    connect(box, &CMemoEditDlg::NameEdited, this, &CDataDlg::OnNameEdited);
    // The box opens at the mouse pointer.
    box->move(QCursor::pos());
    box->show();
    box->activateWindow();
    box->Edit().setFocus();
    renameBox_ = box;
}

void CDataDlg::OnNameEdited(int channel, const QString& text) {
    // The name is kept in four places that must agree: names_, the updater, the bar and the
    // settings file.
    const std::string name = TrimChannelName(text.toStdString(), channel);
    names_[channel] = QString::fromStdString(name);
    updater_->SetName(channel, name);
    bars_[channel]->SetText(names_[channel]);
    bars_[channel]->update();
    services_.settings.WriteString(kNimbraSection, ChannelKey(channel), name);
}

void CDataDlg::OnRawClicked(bool checked) {
    RawCsvFile& file = updater_->RawFile();
    std::string error;
    if (!checked) {
        // Unticking closes the file; a close error is shown, and the box stays unticked.
        if (!file.Close(error))
            ShowFileError("rawWriteErrorBox",
                          QString("The raw data file %1 could not be written.").arg(rawPath_),
                          QString::fromStdString(error));
        return;
    }
    // Ticking first asks for a path; cancelling unticks the box again.
    const QString path = dialogs_.chooseRawFile(*this);
    if (path.isEmpty()) {
        rawBox_->setChecked(false);
        return;
    }
    // Kept even if opening fails; the write-error messages name this path.
    rawPath_ = path;
    if (!updater_->OpenRawFile(path.toStdString(), error)) {
        rawBox_->setChecked(false);
        ShowFileError("rawErrorBox", "Cannot create file", QString::fromStdString(error));
    }
}

QString CDataDlg::Capture() {
    const GraphCaptureResult result = graphs_->Capture();
    // Returns the saved path only when the capture was written, and an empty string otherwise.
    switch (result.outcome) {
        case GraphCaptureResult::Outcome::NothingShown:
            ShowMessage(
                "captureNothingBox", "There is no graph window to capture.",
                "Open a channel's graph window with the down arrow beside its bar, then press Capture.");
            return {};
        case GraphCaptureResult::Outcome::Failed:
            ShowFileError("captureErrorBox", QString("The graphs could not be saved to %1.").arg(result.path),
                          result.error);
            return {};
        case GraphCaptureResult::Outcome::Written:
            break;
    }
    ShowMessage("captureDoneBox", "Create Bitmap File", QString("Saved to %1").arg(result.path));
    return result.path;
}

void CDataDlg::ShowMessage(const char* name, const QString& text, const QString& detail) {
    // open() shows the box window-modal and returns at once; WA_DeleteOnClose frees the box when
    // it is dismissed.
    auto* box = new QMessageBox(QMessageBox::NoIcon, "DATA", text, QMessageBox::Ok, this);
    box->setInformativeText(detail);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void CDataDlg::ShowFileError(const char* name, const QString& text, const QString& detail) {
    auto* box = new QMessageBox(QMessageBox::Warning, "DATA", text, QMessageBox::Ok, this);
    box->setInformativeText(detail);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void CDataDlg::OnClose() {
    // Setting updating_ first sends StartStop down its stop branch whether or not updates were
    // running, so the updater is always stopped and the button reads START.
    updating_ = true;
    StartStop();
    if (renameBox_) renameBox_->close();
    renameBox_ = nullptr;
    // The update thread's last pass ends meanwhile; the window stays responsive.
    QTimer::singleShot(kCloseWaitMs, this, [this] {
        services_.clearBox();
        hide();
    });
}

void CDataDlg::reject() {
    // Escape hides the window at once, without stopping the updater.
    hide();
}

void CDataDlg::closeEvent(QCloseEvent* event) {
    // The close is refused so the dialog stays alive; OnClose stops the updates and hides it
    // later.
    event->ignore();
    OnClose();
}

void CDataDlg::showEvent(QShowEvent* event) {
    // Prompting both on show makes the window show current bars and graphs as soon as it appears.
    barsPrompt_->Prompt();
    graphsPrompt_->Prompt();
    QDialog::showEvent(event);
}

void CDataDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The background image is stretched over the whole window, and the child controls paint over
    // it.
    painter.drawImage(rect(), background_);
}

}  // namespace nimbra
