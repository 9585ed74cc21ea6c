/*
 * Builds a non-modal chart window: a band of edits, check boxes and buttons across the top and a
 * chart control below, sharing the chart's data through a feed object. The constructor builds the
 * controls, reads stored values into them and into the shared GraphSettings, turns AUTO and LINE
 * on and places the window as a screen tile. Edits and clicks write through the feed to the
 * series; the owner's calls to Refresh copy the automatic range into the edits and read-out and
 * ask the chart to repaint. Show, move and resize events place the window again once the window
 * manager's real frame is known.
 */
#include "views/graph/c_char_dlg.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <string>

#include "assets/fonts.h"
#include "settings/settings_location.h"
#include "views/graph/graph_tiling.h"
#include "views/graph/graph_window_logic.h"

namespace nimbra {
namespace {

// The controls sit in a band across the top; the chart fills the rest of the window.
constexpr int kBandHeight = 50;
constexpr int kReadoutPointSize = 20;

constexpr char kXMaxKey[] = "graphXmaxEdit";
constexpr char kLimitKey[] = "graphLimitEdit";
constexpr char kDataMinKey[] = "graphDataMin";
constexpr char kDataMaxKey[] = "graphDataMax";
constexpr int kDefaultXMax = 50;
constexpr int kDefaultLimit = 100;
constexpr int kDefaultDataMin = 0;
constexpr int kDefaultDataMax = 65535;

// What AUTO starts with in place of the stored range, until the first value arrives.
constexpr char kInitialYMaxText[] = "10000";
constexpr char kInitialYMinText[] = "1000";
// The same numbers as the two texts above, so the series' fixed range matches what the disabled Y
// edits show.
constexpr std::int32_t kInitialFixedMax = 10000;
constexpr std::int32_t kInitialFixedMin = 1000;

const QString kYMinCaption = QStringLiteral("Y Min");
const QString kYMaxCaption = QStringLiteral("Y Max");
const QString kCentreCaption = QStringLiteral("Center");
const QString kLimitCaption = QStringLiteral("  Limit");
const QString kPauseCaption = QStringLiteral("PAUSE");
const QString kContinueCaption = QStringLiteral("CONTINUE");

// A control whose text follows the values keeps its size: a fixed size spares the window a layout
// request for every new text.
void PlaceFixed(QWidget* widget, const QRect& rect) {
    widget->setFixedSize(rect.size());
    widget->move(rect.topLeft());
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& rect) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    PlaceFixed(label, rect);
    return label;
}

QLineEdit* MakeDigitsEdit(QWidget* parent, const char* name, const QRect& rect) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    PlaceFixed(edit, rect);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Only digits can be typed, so the edits never hold a sign or a fraction; an empty text still
    // passes the validator.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& text, const QRect& rect) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(rect);
    return box;
}

// Enter belongs to the window (it pauses and hides it), so no button takes it as its default.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QRect& rect) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(rect);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void SetTextIfDiffers(QLineEdit* edit, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (edit->text() != shown) edit->setText(shown);
}

void SetTextIfDiffers(QLabel* label, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (label->text() != shown) label->setText(shown);
}

TileRect ToTile(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

QScreen* ScreenOf(QWidget* owner) {
    QScreen* screen = owner != nullptr ? owner->screen() : nullptr;
    // Falls back to the primary screen when there is no owner or the owner has no screen; the
    // result can still be null, which both callers check.
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

}  // namespace

CCharDlg::CCharDlg(QWidget* owner, int openCount, SettingsFile& settings, GraphSettings& shared,
                   FrameMargins expectedFrame)
    : QDialog(owner), settings_(settings), shared_(shared), expectedFrame_(expectedFrame) {
    setWindowTitle(QStringLiteral("Graph"));
    setModal(false);
    chart_ = new MLineChartCtrl(this);
    chart_->setObjectName(QStringLiteral("chart"));
    // The feed is built on the chart's shared data, so values pushed into it reach the series this
    // chart draws.
    feed_ = std::make_shared<GraphFeed>(chart_->SharedData());
    BuildControls();

    if (QScreen* screen = ScreenOf(owner)) {
        // A third of the available width and a quarter of its height, e.g. 640 × 260 on a 1920 ×
        // 1040 work area; PlaceAsTile reads these back from the shared settings.
        shared_.graphWidth = screen->availableGeometry().width() / 3;
        shared_.graphHeight = screen->availableGeometry().height() / 4;
    }
    // ReadSettings also fills the Y edits from the stored range, but the texts set below replace
    // them, so that range stays only in the shared settings.
    ReadSettings();

    MLineChartData& series = feed_->Series();
    autoBox_->setChecked(true);
    series.SetAutoScale(1);
    lineBox_->setChecked(true);
    series.SetDrawLines(1);

    yMaxEdit_->setEnabled(false);
    yMinEdit_->setEnabled(false);
    yMaxEdit_->setText(QString::fromLatin1(kInitialYMaxText));
    yMinEdit_->setText(QString::fromLatin1(kInitialYMinText));
    // Each setText above has already run OnRangeEdited through textChanged; this call sets the
    // fixed range last, whatever those intermediate texts produced.
    series.SetFixedRange(kInitialFixedMin, kInitialFixedMax);

    PlaceAsTile(openCount);
    // The chart takes the window below the control band; the max keeps its height at zero when the
    // window is shorter than the band.
    chart_->setGeometry(0, kBandHeight, width(), std::max(0, height() - kBandHeight));
    // Taking the current version means the first Refresh sees no series change until values
    // arrive.
    shownVersion_ = series.Version();
}

CCharDlg::~CCharDlg() = default;

void CCharDlg::BuildControls() {
    MakeLabel(this, "xMaxLabel", QStringLiteral("X Max"), {6, 4, 60, 18});
    xMaxEdit_ = MakeDigitsEdit(this, "xMaxEdit", {6, 24, 60, 20});
    xMaxEdit_->setToolTip(QStringLiteral("Points kept: 10 to %1").arg(GraphFeed::kLargestXMax));
    yMinLabel_ = MakeLabel(this, "yMinLabel", kYMinCaption, {72, 4, 60, 18});
    yMinEdit_ = MakeDigitsEdit(this, "yMinEdit", {72, 24, 60, 20});
    yMaxLabel_ = MakeLabel(this, "yMaxLabel", kYMaxCaption, {138, 4, 60, 18});
    yMaxEdit_ = MakeDigitsEdit(this, "yMaxEdit", {138, 24, 60, 20});

    MakeLabel(this, "maxMinLabel", QStringLiteral("Max-Min"), {206, 4, 110, 18})->hide();
    readout_ = MakeLabel(this, "readout", QStringLiteral("0"), {206, 4, 110, 40});
    readout_->setAlignment(Qt::AlignCenter);
    readout_->setToolTip(QStringLiteral("Max-Min: the height of the automatic range, Y Max minus Y Min"));
    readout_->setFont(assets::DisplayFont(kReadoutPointSize));
    readout_->setAutoFillBackground(true);
    QPalette readoutColours = readout_->palette();
    readoutColours.setColor(QPalette::Window, QColor(0, 0, 0));
    readoutColours.setColor(QPalette::WindowText, QColor(0, 255, 0));
    readout_->setPalette(readoutColours);

    autoBox_ = MakeCheckBox(this, "autoBox", QStringLiteral("AUTO"), {324, 4, 70, 20});
    lineBox_ = MakeCheckBox(this, "lineBox", QStringLiteral("LINE"), {324, 26, 70, 20});
    pauseButton_ = MakeButton(this, "pauseButton", kPauseCaption, {398, 2, 84, 22});
    auto* clearButton = MakeButton(this, "clearButton", QStringLiteral("CLEAR"), {398, 26, 84, 22});

    // textChanged also fires on setText from code, so these handlers run whenever the program
    // itself changes an edit, not only on typing.
    connect(xMaxEdit_, &QLineEdit::textChanged, this, &CCharDlg::OnXMaxEdited);
    connect(yMinEdit_, &QLineEdit::textChanged, this, &CCharDlg::OnRangeEdited);
    connect(yMaxEdit_, &QLineEdit::textChanged, this, &CCharDlg::OnRangeEdited);
    // clicked fires only on user clicks, not on setChecked, so the constructor sets the series'
    // flags itself after checking the boxes.
    connect(autoBox_, &QCheckBox::clicked, this, &CCharDlg::OnAutoClicked);
    connect(lineBox_, &QCheckBox::clicked, this, &CCharDlg::OnLineClicked);
    connect(pauseButton_, &QPushButton::clicked, this, &CCharDlg::TogglePause);
    connect(clearButton, &QPushButton::clicked, this, &CCharDlg::ClearChart);
}

// Only read here: the channel view owns the keys and writes them.
void CCharDlg::ReadSettings() {
    shared_.graphXmaxText = std::to_string(settings_.GetInt(kNimbraSection, kXMaxKey, kDefaultXMax));
    // Setting the text runs OnXMaxEdited, which hands the stored count to the feed.
    xMaxEdit_->setText(QString::fromStdString(shared_.graphXmaxText));
    shared_.graphLimitText = std::to_string(settings_.GetInt(kNimbraSection, kLimitKey, kDefaultLimit));
    shared_.graphDataMin = settings_.GetInt(kNimbraSection, kDataMinKey, kDefaultDataMin);
    yMinEdit_->setText(QString::number(shared_.graphDataMin));
    shared_.graphDataMax = settings_.GetInt(kNimbraSection, kDataMaxKey, kDefaultDataMax);
    yMaxEdit_->setText(QString::number(shared_.graphDataMax));
}

void CCharDlg::PlaceAsTile(int openCount) {
    QScreen* screen = ScreenOf(parentWidget());
    const QRect whole = screen != nullptr ? screen->geometry() : QRect();
    const QRect workArea = screen != nullptr ? screen->availableGeometry() : QRect();
    // Both rectangles are moved so the screen's top-left is the origin, the task bar is worked out
    // from where the work area falls short of the screen, and the tile is shifted back into screen
    // coordinates below.
    const TaskBarPlacement taskBar = TaskBarFromWorkArea({0, 0, whole.width(), whole.height()},
                                                         ToTile(workArea.translated(-whole.topLeft())));
    const TileRect tile = InitialTile(openCount, shared_.graphWidth, shared_.graphHeight, taskBar);
    PlaceInTile({whole.x() + tile.x, whole.y() + tile.y, tile.width, tile.height});
}

FrameMargins CCharDlg::Frame() const {
    const QWindow* window = windowHandle();
    // Before the window is shown it has no frame of its own, so the frame passed to the
    // constructor is used.
    if (window == nullptr || !isVisible()) return expectedFrame_;
    const QMargins margins = window->frameMargins();
    // Without a window manager a shown window has no frame, and none is expected.
    if (margins.isNull() && !(expectedFrame_ == FrameMargins{})) return expectedFrame_;
    return {margins.left(), margins.top(), margins.right(), margins.bottom()};
}

void CCharDlg::PlaceInTile(const TileRect& tile) {
    tile_ = tile;
    placedFrame_ = Frame();
    const TileRect client = ClientInTile(tile, placedFrame_);
    // setGeometry places the client area, so the tile is first reduced by the frame; placedFrame_
    // remembers which frame that was for FollowFrame.
    setGeometry(client.x, client.y, client.width, client.height);
}

// A window manager frames a window after it is shown, and moves it as it does: the tile is then applied
// again with the real frame. A window the user moved or resized keeps its frame, so it stays put.
void CCharDlg::FollowFrame() {
    // A width of zero means no tile was placed yet. Because PlaceInTile stores the frame it used,
    // the move and resize it causes compare equal and do not place the window again.
    if (tile_.width > 0 && !(Frame() == placedFrame_)) PlaceInTile(tile_);
}

void CCharDlg::OnXMaxEdited(const QString& text) {
    // A number beyond what the window keeps is shown as what it keeps; the edit then changes again.
    const QString bounded = QString::fromStdString(BoundedXMaxText(text.toStdString()));
    if (bounded != text) {
        // The new text runs this handler again, which then passes it to the feed; returning keeps
        // the out-of-range text from being applied.
        xMaxEdit_->setText(bounded);
        return;
    }
    feed_->SetXMax(XMaxAfterEdit(text.toStdString(), feed_->XMax()));
}

void CCharDlg::OnRangeEdited() {
    const FixedRange range =
        FixedRangeFromEdits(yMinEdit_->text().toStdString(), yMaxEdit_->text().toStdString());
    feed_->Series().SetFixedRange(range.fixedMin, range.fixedMax);
}

void CCharDlg::OnAutoClicked(bool checked) {
    MLineChartData& series = feed_->Series();
    if (checked) {
        yMinLabel_->setText(kYMinCaption);
        yMaxLabel_->setText(kYMaxCaption);
        yMinEdit_->setEnabled(false);
        yMaxEdit_->setEnabled(false);
        series.SetAutoScale(1);
        return;
    }
    yMinLabel_->setText(kCentreCaption);
    yMaxLabel_->setText(kLimitCaption);
    // The centre starts from the series' current maximum through ManualCentre and the limit from
    // the shared text; both setText calls also run OnRangeEdited.
    yMinEdit_->setText(QString::number(ManualCentre(series.YMax())));
    yMaxEdit_->setText(QString::fromStdString(shared_.graphLimitText));
    yMinEdit_->setEnabled(true);
    yMaxEdit_->setEnabled(true);
    series.SetAutoScale(0);
    // Applied again once auto scale is off, so the series ends with the range of both final texts.
    OnRangeEdited();
}

void CCharDlg::OnLineClicked(bool checked) {
    feed_->Series().SetDrawLines(checked ? 1 : 0);
    // The chart is null once Esc removed it, so every use of chart_ here is guarded.
    if (chart_ != nullptr) chart_->RefreshIfChanged();
}

void CCharDlg::ClearChart() {
    feed_->Series().RemoveAll();
}

void CCharDlg::TogglePause() {
    pauseButton_->setText(feed_->TogglePause() ? kContinueCaption : kPauseCaption);
}

void CCharDlg::SetXmaxText(const QString& text) {
    xMaxEdit_->setText(text);
}

void CCharDlg::SetLimitText(const QString& text) {
    // Under AUTO the Y Max edit shows the automatic maximum, so an incoming limit reaches it only
    // under manual scaling, where that edit is the Limit.
    if (feed_->Series().AutoScale() != 1) yMaxEdit_->setText(text);
}

bool CCharDlg::Refresh() {
    MLineChartData& series = feed_->Series();
    const std::uint64_t version = series.Version();
    // A new version marks the texts stale; the pacer then releases them no more often than it
    // allows, so a burst of values gives fewer text updates than values.
    if (version != shownVersion_) autoTexts_.SeriesChanged();
    shownVersion_ = version;
    // TakeDue is evaluated before the AUTO test, so it is consulted on every tick whatever the
    // scaling.
    if (autoTexts_.TakeDue(AutoTextPacer::Clock::now()) && series.AutoScale() == 1) {
        const AutoScaleTexts texts = AutoScaleTextsFor(series.YMin(), series.YMax());
        SetTextIfDiffers(yMaxEdit_, texts.yMax);
        SetTextIfDiffers(yMinEdit_, texts.yMin);
        SetTextIfDiffers(readout_, texts.readout);
    }
    return chart_ != nullptr && chart_->RefreshIfChanged();
}

bool CCharDlg::HasUnshown() const {
    return autoTexts_.Pending() || feed_->Series().Version() != shownVersion_;
}

std::uint64_t CCharDlg::PaintCount() const {
    return removedChartPaints_ + (chart_ != nullptr ? chart_->PaintCount() : 0);
}

void CCharDlg::RemoveChart() {
    if (chart_ == nullptr) return;
    removedChartPaints_ += chart_->PaintCount();
    delete chart_;
    chart_ = nullptr;
}

void CCharDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            // Esc deletes the chart before closing, while Enter pauses the feed and keeps the
            // chart.
            RemoveChart();
            reject();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            feed_->SetPaused(true);
            accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void CCharDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Keeps the chart filling the window below the band, then places the window again if its frame
    // changed.
    if (chart_ != nullptr) chart_->setGeometry(0, kBandHeight, width(), std::max(0, height() - kBandHeight));
    FollowFrame();
}

void CCharDlg::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    FollowFrame();
}

void CCharDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FollowFrame();
}

}  // namespace nimbra
