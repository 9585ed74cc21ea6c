/*
 * Builds every child control of the channel view at fixed places given through SmallDialogRect:
 * three check boxes, a Conditions group of four range edits, a Graph group of six graph edits,
 * four buttons and the close button, and for each channel a text bar with two half-height arrows
 * at its right. Small helper lambdas set each widget's object name, geometry and styling, and the
 * member pointers they fill are what the rest of the view connects to and reads. Each bar's
 * painted hook feeds the view's paint counter, counting a show's bars once.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <array>

#include "assets/fonts.h"
#include "ui/cached_group_box.h"
#include "ui/dialog_controls.h"
#include "ui/dialog_units.h"
#include "ui/frameless_window.h"
#include "views/channel/c_data_dlg.h"
#include "views/channel/c_text_progress_ctrl.h"

namespace nimbra {
namespace {

const QColor kLabelColour(60, 60, 60);
// One label per range edit, each naming the eight channels whose range that edit sets.
constexpr std::array<const char*, 4> kGroupLabels{"01~08", "09~16", "17~24", "25~32"};

// Channels 0-15 fill the left column and 16-31 the right, each column in two blocks of eight rows.
QRect BarRect(int channel) {
    // Example: channel 21 gives column 1, block 21 % 16 / 8 = 0 and row 5, so its top is 18 + 5 ×
    // 16 = 98 at left 257; channel 10 gives column 0, block 1, row 2, so its top is 18 + 134 + 32
    // = 184.
    constexpr int kColumnLeft[2] = {86, 257};
    constexpr int kFirstRow = 18;
    constexpr int kRowPitch = 16;
    // The second block starts 22 units below the first block's last row instead of 16, leaving a
    // 6-unit gap between the blocks.
    constexpr int kBlockPitch = 7 * kRowPitch + 22;
    const int column = channel / 16;
    constexpr int kRowsPerBlock = 8;
    const int block = channel % 16 / kRowsPerBlock;
    const int row = channel % kRowsPerBlock;
    return SmallDialogRect(kColumnLeft[column], kFirstRow + block * kBlockPitch + row * kRowPitch, 157, 14);
}

}  // namespace

void CDataDlg::BuildControls() {
    const auto label = [this](const QString& text, QRect geometry) {
        return AddDialogLabel(*this, text, geometry, kLabelColour);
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
        return AddDialogButton(*this, text, name, geometry);
    };
    // The title background is pasted into the style sheet as %1, so it must be a valid style sheet
    // colour such as "rgb(205,205,205)".
    const auto group = [this](const QString& title, QRect geometry, const char* titleBackground) {
        auto* widget = new CachedGroupBox(title, this);
        widget->setGeometry(geometry);
        widget->setStyleSheet(QString("QGroupBox { background: transparent; } "
                                      "QGroupBox::title { color: rgb(255,50,50); background: %1; }")
                                  .arg(titleBackground));
        return widget;
    };

    // The X button is built first, so it comes first among the view's children.
    closeButton_ = button("X", "closeButton", SmallDialogRect(404, 4, 14, 12));
    // Enter anywhere in the view acts as X.
    closeButton_->setDefault(true);
    hexBox_ = check("Show Hex", "hexBox", SmallDialogRect(5, 18, 78, 15));
    rawBox_ = check("&RAW", "rawBox", SmallDialogRect(5, 35, 78, 15));
    deltaBox_ = check("CH. Delta", "deltaBox", SmallDialogRect(5, 52, 78, 15));

    group("  Conditions  ", SmallDialogRect(5, 72, 78, 72), "rgb(205,205,205)");
    for (int group = 0; group < 4; ++group) {
        // Each label sits one unit below its edit's top and the edit is two units taller, so both
        // share a row of 14; group 2's label is at 114, its edit at 113.
        label(kGroupLabels[group], SmallDialogRect(11, 86 + 14 * group, 28, 10));
        rangeEdits_[group] =
            edit(QString("range%1Edit").arg(group + 1), SmallDialogRect(40, 85 + 14 * group, 38, 12));
    }

    group("  Graph", SmallDialogRect(5, 148, 78, 98), "rgb(160,160,160)");
    constexpr std::array<const char*, 6> kGraphLabels{"Width", "Height", "dMin", "dMax", "xMax", "Limit"};
    constexpr std::array<const char*, 6> kGraphEditNames{"widthEdit",   "heightEdit", "dataMinEdit",
                                                         "dataMaxEdit", "xMaxEdit",   "limitEdit"};
    // The edits are built in a loop and then handed out by index, so kGraphLabels, kGraphEditNames
    // and the six assignments below must stay in the same order.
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
    // Nine characters, leaving the tenth place of kGraphTextCapacity for the end of the text.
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
        // The bar gives up the rightmost kArrowWidth of its area to the two arrows.
        bar->setGeometry(area.adjusted(0, 0, -kArrowWidth, 0));
        bar->SetPaintedHook([this] {
            // Only the first bar paint after paintedThisShow_ was cleared adds to paints_, so one
            // repaint of all the bars counts as one.
            if (paintedThisShow_) return;
            paintedThisShow_ = true;
            ++paints_;
        });
        bars_[channel] = bar;
        // The lambda holds area by reference; it is redefined per channel but used only within the
        // same pass.
        const auto arrow = [this, &area](Qt::ArrowType direction, const QString& name, int top, int height) {
            auto* widget = new QToolButton(this);
            widget->setObjectName(name);
            widget->setArrowType(direction);
            widget->setAutoRaise(false);
            // area.right() is the last pixel inside the area, so the arrow's left edge plus
            // kArrowWidth ends exactly at the area's right edge, just after the bar.
            widget->setGeometry(area.right() - kArrowWidth + 1, top, kArrowWidth, height);
            return widget;
        };
        // An odd height leaves the extra pixel to the down arrow: a height of 15 gives the up
        // arrow 7 and the down arrow 8.
        const int half = area.height() / 2;
        renameArrows_[channel] = arrow(Qt::UpArrow, QString("renameArrow%1").arg(channel), area.top(), half);
        graphArrows_[channel] = arrow(Qt::DownArrow, QString("graphArrow%1").arg(channel), area.top() + half,
                                      area.height() - half);
    }
}

}  // namespace nimbra
