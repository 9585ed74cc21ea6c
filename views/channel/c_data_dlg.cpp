#include "views/channel/c_data_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <ctime>

#include "assets/fonts.h"
#include "assets/view_backgrounds.h"
#include "link/i2c_values.h"
#include "settings/settings_location.h"
#include "ui/dialog_units.h"
#include "ui/frameless_window.h"
#include "views/array/rgb_qcolor.h"
#include "views/channel/bmp_file.h"
#include "views/channel/c_memo_edit_dlg.h"
#include "views/channel/c_text_progress_ctrl.h"
#include "views/channel/channel_names.h"
#include "views/graph/c_char_dlg.h"
#include "views/graph/graph_tiling.h"
#include "views/graph/graph_window_logic.h"

namespace nimbra {

namespace {

constexpr int kCloseWaitMs = 200;
constexpr int kCornerSize = 5;
constexpr int kGroupSize = 8;
constexpr int kNameCapacity = 256;
constexpr int kGraphTextCapacity = 10;
constexpr int kGraphsPerTick = 8;
const QColor kLabelColour(60, 60, 60);
constexpr std::array<const char*, 4> kRangeKeys{"MAX_RANGE1", "MAX_RANGE2", "MAX_RANGE3", "MAX_RANGE4"};
constexpr std::array<const char*, 4> kGroupLabels{"01~08", "09~16", "17~24", "25~32"};

// Channels 0-15 fill the left column and 16-31 the right, each column in two blocks of eight rows.
QRect BarRect(int channel) {
    constexpr int kColumnLeft[2] = {86, 257};
    constexpr int kFirstRow = 18;
    constexpr int kRowPitch = 16;
    constexpr int kBlockPitch = 7 * kRowPitch + 22;
    const int column = channel / 16;
    const int block = channel % 16 / kGroupSize;
    const int row = channel % kGroupSize;
    return SmallDialogRect(kColumnLeft[column], kFirstRow + block * kBlockPitch + row * kRowPitch, 157, 14);
}

// The outer frame of a window at `tile` on the screen whose top-left corner is `origin`.
void PlaceWindow(QWidget& window, const TileRect& tile, QPoint origin) {
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    window.setGeometry(origin.x() + tile.x + margins.left(), origin.y() + tile.y + margins.top(),
                       std::max(1, tile.width - margins.left() - margins.right()),
                       std::max(1, tile.height - margins.top() - margins.bottom()));
}

TileRect ToTile(const QRect& rect, QPoint origin) {
    return {rect.x() - origin.x(), rect.y() - origin.y(), rect.width(), rect.height()};
}

}  // namespace

template <typename Action>
void CDataDlg::ForEachShownGraph(Action&& action) {
    for (int channel = 0; channel < kChannelCount; ++channel)
        if (graphs_[channel] != nullptr && graphOpen_[channel]) action(*graphs_[channel]);
}

ChannelViewDialogs StandardChannelViewDialogs() {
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
          ChannelSources{services_.state, services_.declaredLength, services_.settings})) {
    setObjectName("channelView");
    setWindowTitle("DATA");
    setFixedSize(SmallDialogRect(0, 0, 421, 288).size());
    MoveByBody(*this);
    // The dialog units are those of a narrow 8-point face; our wider one fits the same boxes at 7. Set
    // through a style sheet, as the main window's sheet, which this window inherits, decides fonts.
    setStyleSheet("QWidget { font: 7pt \"DejaVu Sans\"; }");
    background_ = assets::ChannelViewBackground(size());
    BuildControls();
    ConnectHandlers();
    Initialise();
}

CDataDlg::~CDataDlg() {
    // The update thread ends before the graph windows and the bars it feeds go.
    updater_.reset();
    for (CCharDlg*& graph : graphs_) {
        delete graph;
        graph = nullptr;
    }
}

std::uint64_t CDataDlg::OwnedWindowsPaintCount() const {
    std::uint64_t paints = closedGraphPaints_;
    for (const CCharDlg* graph : graphs_)
        if (graph != nullptr) paints += graph->PaintCount();
    return paints;
}

void CDataDlg::BuildControls() {
    const auto label = [this](const QString& text, QRect geometry) {
        auto* widget = new QLabel(text, this);
        widget->setGeometry(geometry);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, kLabelColour);
        widget->setPalette(palette);
        return widget;
    };
    const auto edit = [this](const QString& name, QRect geometry) {
        auto* widget = new QLineEdit(this);
        widget->setObjectName(name);
        widget->setGeometry(geometry);
        widget->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return widget;
    };
    const auto check = [this](const QString& text, const char* name, QRect geometry) {
        auto* widget = new QCheckBox(text, this);
        widget->setObjectName(name);
        widget->setGeometry(geometry);
        QFont font = assets::HeadingFont(20);
        font.setPixelSize(20);
        widget->setFont(font);
        widget->setStyleSheet(
            "QCheckBox { color: rgb(255,50,50); background: rgb(192,192,192); font-weight: bold; "
            "font-size: 20px; font-family: \"NanumGothic\"; }");
        return widget;
    };
    const auto button = [this](const QString& text, const char* name, QRect geometry) {
        auto* widget = new QPushButton(text, this);
        widget->setObjectName(name);
        widget->setGeometry(geometry);
        widget->setAutoDefault(false);
        return widget;
    };
    const auto group = [this](const QString& title, QRect geometry, const char* titleBackground) {
        auto* widget = new QGroupBox(title, this);
        widget->setGeometry(geometry);
        widget->setStyleSheet(QString("QGroupBox { background: transparent; } "
                                      "QGroupBox::title { color: rgb(255,50,50); background: %1; }")
                                  .arg(titleBackground));
        return widget;
    };

    closeButton_ = button("X", "closeButton", SmallDialogRect(404, 4, 14, 12));
    // Enter anywhere in the view acts as X.
    closeButton_->setDefault(true);
    hexBox_ = check("Show Hex", "hexBox", SmallDialogRect(5, 18, 78, 15));
    rawBox_ = check("&RAW", "rawBox", SmallDialogRect(5, 35, 78, 15));
    deltaBox_ = check("CH. Delta", "deltaBox", SmallDialogRect(5, 52, 78, 15));

    group("  Conditions  ", SmallDialogRect(5, 72, 78, 72), "rgb(205,205,205)");
    for (int group = 0; group < 4; ++group) {
        label(kGroupLabels[group], SmallDialogRect(11, 86 + 14 * group, 28, 10));
        rangeEdits_[group] =
            edit(QString("range%1Edit").arg(group + 1), SmallDialogRect(40, 85 + 14 * group, 38, 12));
    }

    group("  Graph", SmallDialogRect(5, 148, 78, 98), "rgb(160,160,160)");
    constexpr std::array<const char*, 6> kGraphLabels{"Width", "Height", "dMin", "dMax", "xMax", "Limit"};
    constexpr std::array<const char*, 6> kGraphEditNames{"widthEdit",   "heightEdit", "dataMinEdit",
                                                         "dataMaxEdit", "xMaxEdit",   "limitEdit"};
    std::array<QLineEdit*, 6> graphEdits{};
    for (int row = 0; row < 6; ++row) {
        label(kGraphLabels[row], SmallDialogRect(11, 162 + 14 * row, 28, 10));
        graphEdits[row] = edit(kGraphEditNames[row], SmallDialogRect(40, 161 + 14 * row, 38, 12));
    }
    widthEdit_ = graphEdits[0];
    heightEdit_ = graphEdits[1];
    dataMinEdit_ = graphEdits[2];
    dataMaxEdit_ = graphEdits[3];
    xMaxEdit_ = graphEdits[4];
    limitEdit_ = graphEdits[5];
    xMaxEdit_->setMaxLength(kGraphTextCapacity - 1);
    limitEdit_->setMaxLength(kGraphTextCapacity - 1);

    clearButton_ = button("Clear", "clearButton", SmallDialogRect(5, 252, 38, 14));
    captureButton_ = button("Capture", "captureButton", SmallDialogRect(45, 252, 38, 14));
    pauseButton_ = button("PAUSE", "pauseButton", SmallDialogRect(5, 269, 38, 14));
    startButton_ = button("START", "startButton", SmallDialogRect(45, 269, 38, 14));

    for (int channel = 0; channel < kChannelCount; ++channel) {
        const QRect area = BarRect(channel);
        constexpr int kArrowWidth = 14;
        auto* bar = new CTextProgressCtrl(this);
        bar->setObjectName(QString("bar%1").arg(channel));
        bar->setGeometry(area.adjusted(0, 0, -kArrowWidth, 0));
        bar->SetPaintedHook([this] {
            if (paintedThisTick_) return;
            paintedThisTick_ = true;
            ++paints_;
        });
        bars_[channel] = bar;
        const auto arrow = [this, &area](Qt::ArrowType direction, const QString& name, int top, int height) {
            auto* widget = new QToolButton(this);
            widget->setObjectName(name);
            widget->setArrowType(direction);
            widget->setAutoRaise(false);
            widget->setGeometry(area.right() - kArrowWidth + 1, top, kArrowWidth, height);
            return widget;
        };
        const int half = area.height() / 2;
        renameArrows_[channel] = arrow(Qt::UpArrow, QString("renameArrow%1").arg(channel), area.top(), half);
        graphArrows_[channel] = arrow(Qt::DownArrow, QString("graphArrow%1").arg(channel), area.top() + half,
                                      area.height() - half);
    }

    screenTick_ = new QTimer(this);
    screenTick_->setInterval(ScreenTickMs(*this));
    connect(screenTick_, &QTimer::timeout, this, &CDataDlg::ShowLatest);
}

void CDataDlg::ConnectHandlers() {
    SettingsFile& settings = services_.settings;
    connect(closeButton_, &QPushButton::clicked, this, &CDataDlg::OnClose);
    connect(startButton_, &QPushButton::clicked, this, &CDataDlg::StartStop);
    connect(hexBox_, &QCheckBox::toggled, this, [this](bool checked) { updater_->SetShowHex(checked); });
    connect(deltaBox_, &QCheckBox::toggled, this, [this](bool checked) { updater_->SetDelta(checked); });
    connect(rawBox_, &QCheckBox::clicked, this, &CDataDlg::OnRawClicked);
    for (int group = 0; group < 4; ++group)
        connect(rangeEdits_[group], &QLineEdit::textChanged, this,
                [this, group](const QString& text) { OnRangeEdited(group, text); });

    const auto integerSetting = [this, &settings](QLineEdit* edit, std::int32_t GraphSettings::*field,
                                                  const char* key) {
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
        if (bounded != text) {
            xMaxEdit_->setText(bounded);
            return;
        }
        graphSettings_.graphXmaxText = text.toStdString();
        settings.WriteString(kNimbraSection, "GraphXmax", graphSettings_.graphXmaxText);
        ForEachShownGraph([&text](CCharDlg& graph) { graph.SetXmaxText(text); });
    });
    connect(limitEdit_, &QLineEdit::textChanged, this, [this, &settings](const QString& text) {
        graphSettings_.graphLimitText = text.toStdString();
        settings.WriteString(kNimbraSection, "GraphLimit", graphSettings_.graphLimitText);
        ForEachShownGraph([&text](CCharDlg& graph) { graph.SetLimitText(text); });
    });
    connect(clearButton_, &QPushButton::clicked, this,
            [this] { ForEachShownGraph([](CCharDlg& graph) { graph.ClearChart(); }); });
    connect(pauseButton_, &QPushButton::clicked, this,
            [this] { ForEachShownGraph([](CCharDlg& graph) { graph.TogglePause(); }); });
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
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const std::string key = ChannelKey(channel);
        const std::string name = settings.GetString(kNimbraSection, key, key, kNameCapacity);
        names_[channel] = QString::fromStdString(name);
        updater_->SetName(channel, name);
        bars_[channel]->SetText(names_[channel]);
        bars_[channel]->SetPos(0);
        bars_[channel]->update();
    }
    SetRoundedOutline(*this, kCornerSize);
}

void CDataDlg::OnRangeEdited(int group, const QString& text) {
    const int range = ParseDecimalPrefix(text.toStdString());
    for (int channel = group * kGroupSize; channel < (group + 1) * kGroupSize; ++channel)
        bars_[channel]->SetRange(0, range);
    services_.settings.WriteInt(kNimbraSection, kRangeKeys[group], range);
}

void CDataDlg::StartStop() {
    if (updating_) {
        updating_ = false;
        updater_->Stop();
        startButton_->setText("START");
    } else {
        updating_ = true;
        startButton_->setText("STOP");
        updater_->Start();
        screenTick_->start();
    }
}

void CDataDlg::ShowLatest() {
    paintedThisTick_ = false;
    if (updater_->TakeBars(takenBars_)) {
        for (int channel = 0; channel < kChannelCount; ++channel) {
            const BarUpdate& update = takenBars_[channel];
            if (!update.refreshed) continue;
            CTextProgressCtrl& bar = *bars_[channel];
            const QString text = QString::fromStdString(update.text);
            const bool textChanged = text != bar.Text();
            bar.SetText(text);
            // The colour goes on before the bar repaints, so a bar always shows its value's sign.
            if (update.colourSet) bar.SetBarColour(ToQColor(update.colour));
            bar.SetPos(update.position);
            // A bar repaints by itself only when its length moves by a pixel, which a full bar's never
            // does: the number it shows must still be the newest. This runs once per screen tick.
            if (textChanged) bar.update();
        }
    }
    const bool graphsChanged = RefreshGraphs();
    const std::string writeError = updater_->RawFile().TakeWriteError();
    if (!writeError.empty()) {
        rawBox_->setChecked(false);
        ShowFileError("rawWriteErrorBox", QString("The raw data file %1 could not be written.").arg(rawPath_),
                      QString::fromStdString(writeError));
    }
    // A stopped view with nothing new to show sleeps until the next start.
    quietTicks_ = graphsChanged ? 0 : quietTicks_ + 1;
    if (!updating_ && quietTicks_ > kChannelCount / kGraphsPerTick) screenTick_->stop();
}

bool CDataDlg::RefreshGraphs() {
    int open = 0;
    for (const CCharDlg* graph : graphs_) open += graph != nullptr ? 1 : 0;
    // Up to kGraphsPerTick windows repaint at the screen's rate; more take turns, so that a screen full
    // of graph windows costs no more than a few.
    const int turns = std::max(1, (open + kGraphsPerTick - 1) / kGraphsPerTick);
    const int turn = static_cast<int>(++graphTicks_ % static_cast<std::uint64_t>(turns));
    bool changed = false;
    int index = 0;
    for (CCharDlg* graph : graphs_) {
        if (graph == nullptr) continue;
        if (index++ % turns == turn) changed = graph->Refresh() || changed;
    }
    return changed;
}

void CDataDlg::ToggleGraph(int channel) {
    if (graphOpen_[channel])
        CloseGraph(channel);
    else
        OpenGraph(channel);
}

void CDataDlg::OpenGraph(int channel) {
    if (graphs_[channel] != nullptr) CloseGraph(channel);
    int openCount = 0;
    for (const CCharDlg* graph : graphs_)
        if (graph != nullptr) ++openCount;
    graphSettings_.openGraphCount = openCount;
    auto* graph = new CCharDlg(this, openCount, services_.settings, graphSettings_);
    graph->setObjectName(QString("graph%1").arg(channel));
    graph->setWindowTitle(names_[channel]);
    graph->show();
    graphs_[channel] = graph;
    graphOpen_[channel] = true;
    // The update thread sees the window only once it is whole.
    updater_->SetGraph(channel, graph->Feed());
    ApplyTiling(openCount, *graph);
    screenTick_->start();
}

void CDataDlg::ApplyTiling(int newCount, CCharDlg& newWindow) {
    QScreen* screen = this->screen();
    if (screen == nullptr) return;
    const QRect whole = screen->geometry();
    const QPoint origin = whole.topLeft();
    const TaskBarPlacement taskBar =
        TaskBarFromWorkArea(ToTile(whole, origin), ToTile(screen->availableGeometry(), origin));
    std::array<bool, kGraphChannels> open{};
    for (int channel = 0; channel < kChannelCount; ++channel) open[channel] = graphOpen_[channel];
    const TilingPlan plan =
        PlanTiling(open, newCount, ToTile(newWindow.frameGeometry(), origin), taskBar, whole.width(),
                   whole.height(), graphSettings_.graphWidth, graphSettings_.graphHeight);
    // Shown in the edits, which save them as if typed.
    if (plan.heightChanged) heightEdit_->setText(QString::number(plan.height));
    if (plan.widthChanged) widthEdit_->setText(QString::number(plan.width));
    for (const auto& [channel, tile] : plan.moves)
        if (graphs_[channel] != nullptr) PlaceWindow(*graphs_[channel], tile, origin);
}

void CDataDlg::CloseGraph(int channel) {
    if (CCharDlg* graph = graphs_[channel]) {
        // Out of the update thread's reach before it goes.
        updater_->SetGraph(channel, nullptr);
        graphs_[channel] = nullptr;
        closedGraphPaints_ += graph->PaintCount();
        delete graph;
    }
    graphOpen_[channel] = false;
}

void CDataDlg::OpenRenameBox(int channel) {
    if (renameBox_) {
        renameBox_->disconnect(this);
        delete renameBox_;
    }
    auto* box = new CMemoEditDlg(this, channel, names_[channel]);
    connect(box, &CMemoEditDlg::NameEdited, this, &CDataDlg::OnNameEdited);
    box->move(QCursor::pos());
    box->show();
    box->activateWindow();
    box->Edit().setFocus();
    renameBox_ = box;
}

void CDataDlg::OnNameEdited(int channel, const QString& text) {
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
        if (!file.Close(error))
            ShowFileError("rawWriteErrorBox",
                          QString("The raw data file %1 could not be written.").arg(rawPath_),
                          QString::fromStdString(error));
        return;
    }
    const QString path = dialogs_.chooseRawFile(*this);
    if (path.isEmpty()) {
        rawBox_->setChecked(false);
        return;
    }
    rawPath_ = path;
    if (!file.Open(path.toStdString(), error)) {
        rawBox_->setChecked(false);
        ShowFileError("rawErrorBox", "Cannot create file", QString::fromStdString(error));
    }
}

QString CDataDlg::Capture() {
    QRect area;
    ForEachShownGraph([&area](CCharDlg& graph) {
        if (graph.isVisible()) area |= graph.frameGeometry();
    });
    if (area.isEmpty()) return {};
    // Composed from the windows' own drawings at their places on the screen, so that another window
    // lying over them, or a display that cannot be read back, does not spoil the picture.
    QImage picture(area.size(), QImage::Format_RGB32);
    picture.fill(palette().color(QPalette::Window));
    {
        QPainter painter(&picture);
        ForEachShownGraph([&](CCharDlg& graph) {
            if (graph.isVisible())
                painter.drawPixmap(graph.geometry().topLeft() - area.topLeft(), graph.grab());
        });
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const QString path = QDir::current().filePath(QString::fromStdString(CaptureFileName(local)));
    const std::vector<std::uint8_t> bytes = EncodeBmp32(
        picture.width(), picture.height(), reinterpret_cast<const std::uint32_t*>(picture.constBits()),
        static_cast<std::size_t>(picture.bytesPerLine()) / sizeof(std::uint32_t));
    QSaveFile file(path);
    const auto size = static_cast<qint64>(bytes.size());
    const bool written = !bytes.empty() && file.open(QIODevice::WriteOnly) &&
                         file.write(reinterpret_cast<const char*>(bytes.data()), size) == size &&
                         file.commit();
    if (!written) {
        ShowFileError("captureErrorBox", QString("The graphs could not be saved to %1.").arg(path),
                      bytes.empty() ? QString("The picture is too large.") : file.errorString());
        return {};
    }
    auto* box = new QMessageBox(QMessageBox::NoIcon, "DATA", "Create Bitmap File", QMessageBox::Ok, this);
    box->setObjectName("captureDoneBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return path;
}

void CDataDlg::ShowFileError(const char* name, const QString& text, const QString& detail) {
    auto* box = new QMessageBox(QMessageBox::Warning, "DATA", text, QMessageBox::Ok, this);
    box->setInformativeText(detail);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void CDataDlg::OnClose() {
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
    hide();
}

void CDataDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    OnClose();
}

void CDataDlg::showEvent(QShowEvent* event) {
    screenTick_->start();
    QDialog::showEvent(event);
}

void CDataDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), background_);
}

}  // namespace nimbra
