/*
 * Helpers for windows without a caption: dragging a window by its body, cutting a rounded outline
 * with a mask, and a repaint tick matched to the screen's refresh rate.
 */
#include "app/frameless_window.h"

#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace nimbra {

namespace {

constexpr double kScreenRateFallback = 60;

}  // namespace

void BodyDrag::Press(QWidget& window, const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton) return;
    // When the window system takes over the move, dragging_ stays false, so Move then does
    // nothing.
    if (window.windowHandle() != nullptr && window.windowHandle()->startSystemMove()) return;
    dragging_ = true;
    offset_ = event.globalPosition().toPoint() - window.frameGeometry().topLeft();
}

void BodyDrag::Move(QWidget& window, const QMouseEvent& event) {
    if (dragging_ && (event.buttons() & Qt::LeftButton))
        window.move(event.globalPosition().toPoint() - offset_);
}

void SetRoundedOutline(QWidget& window, int cornerSize) {
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(window.rect()), cornerSize / 2.0, cornerSize / 2.0);
    window.setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

int ScreenTickMs(const QWidget& window) {
    const QScreen* screen = window.screen();
    const double rate =
        screen != nullptr && screen->refreshRate() > 1 ? screen->refreshRate() : kScreenRateFallback;
    return static_cast<int>(std::ceil(1000.0 / rate));
}

}  // namespace nimbra
