#include "views/channel/c_text_progress_ctrl.h"

#include <QGuiApplication>
#include <QPainter>

namespace nimbra {

// The paint covers every pixel whenever the range is not empty, so Qt need not clear the background
// first; Qt's backing store already keeps the repaint from flickering.
CTextProgressCtrl::CTextProgressCtrl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTextProgressCtrl::SetRange(std::int32_t lower, std::int32_t upper) {
    model_.SetRange(lower, upper);
}

// Until Qt has created the widget (its first show, or its window's), its width is not the one it will be
// shown with, so a position set then would measure its bar against the wrong width: the control refuses it.
std::int32_t CTextProgressCtrl::SetPos(std::int32_t position) {
    if (!testAttribute(Qt::WA_WState_Created)) return -1;
    return Applied(model_.SetPos(position, width()));
}

std::int32_t CTextProgressCtrl::OffsetPos(std::int32_t offset) {
    if (!testAttribute(Qt::WA_WState_Created)) return -1;
    return Applied(model_.OffsetPos(offset, width()));
}

std::int32_t CTextProgressCtrl::StepIt() {
    if (!testAttribute(Qt::WA_WState_Created)) return -1;
    return Applied(model_.StepIt(width()));
}

std::int32_t CTextProgressCtrl::SetStep(std::int32_t step) {
    return model_.SetStep(step);
}

void CTextProgressCtrl::SetText(const QString& text) {
    text_ = text;
}

void CTextProgressCtrl::SetWindowText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

void CTextProgressCtrl::SetShowText(bool show) {
    if (testAttribute(Qt::WA_WState_Created) && show != showText_) update();
    showText_ = show;
}

// The owner sets many bars per frame: update() lets Qt paint them together.
std::int32_t CTextProgressCtrl::Applied(TextProgressModel::PositionChange change) {
    if (change.repaint) update();
    return change.position;
}

void CTextProgressCtrl::paintEvent(QPaintEvent*) {
    if (!model_.DrawsNothing()) Paint();
    if (paintedHook_) paintedHook_();
}

void CTextProgressCtrl::Paint() {
    const QRect client = rect();
    const int filledWidth = std::min(model_.FilledWidth(client.width()), client.width());
    const QRect filled(client.left(), client.top(), filledWidth, client.height());
    const QRect empty(client.left() + filledWidth, client.top(), client.width() - filledWidth,
                      client.height());

    QPainter painter(this);
    painter.fillRect(filled, barColour_);
    painter.fillRect(empty, backColour_);
    if (!showText_) return;

    const QString shown = text_.isEmpty() ? QString::fromStdString(model_.ShownText({})) : text_;
    // The system's font, as a plain control draws with, not the dialog's.
    const QFont font = QGuiApplication::font();
    painter.setFont(font);
    const QStaticText& laidOut = laidOut_.For(shown, font);
    // One line, left-aligned and centred vertically.
    const QPointF topLeft(client.left(), client.top() + (client.height() - laidOut.size().height()) / 2);
    if (!filled.isEmpty()) {
        painter.setClipRect(filled);
        painter.setPen(textOnBarColour_);
        painter.drawStaticText(topLeft, laidOut);
    }
    if (!empty.isEmpty()) {
        painter.setClipRect(empty);
        painter.setPen(textOnBackColour_);
        painter.drawStaticText(topLeft, laidOut);
    }
}

void CTextProgressCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    model_.ForgetBarWidth();
}

}  // namespace nimbra
