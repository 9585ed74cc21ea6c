/*
 * Helps caption-less windows with dragging by the body, a rounded mask and a repaint tick taken
 * from the screen's refresh rate. BodyDrag first asks the window system to move the window; only
 * if that is refused does it follow the mouse itself, from the offset taken at the press.
 */
#include "ui/frameless_window.h"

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

// Watches the mouse on the window's body; children's presses reach it only when they leave them.
class BodyDrag final : public QObject {
  public:
    explicit BodyDrag(QWidget& window) : QObject(&window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the window's own events count, and every event goes on to its target because the
        // filter returns false.
        if (watched != &window_) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                Press(*static_cast<QMouseEvent*>(event));
                break;
            case QEvent::MouseMove:
                Move(*static_cast<QMouseEvent*>(event));
                break;
            case QEvent::MouseButtonRelease:
                dragging_ = false;
                break;
            default:
                break;
        }
        return false;
    }

  private:
    void Press(const QMouseEvent& event) {
        if (event.button() != Qt::LeftButton) return;
        // Once a system move starts, the window system tracks the mouse and no manual drag is set
        // up.
        if (window_.windowHandle() != nullptr && window_.windowHandle()->startSystemMove()) return;
        dragging_ = true;
        // A press at (500, 300) on a window whose frame starts at (400, 250) keeps (100, 50), so
        // the window stays put under the cursor.
        offset_ = event.globalPosition().toPoint() - window_.frameGeometry().topLeft();
    }
    void Move(const QMouseEvent& event) {
        if (dragging_ && (event.buttons() & Qt::LeftButton))
            window_.move(event.globalPosition().toPoint() - offset_);
    }

    QWidget& window_;
    QPoint offset_;
    bool dragging_ = false;
};

}  // namespace

void MoveByBody(QWidget& window) {
    window.installEventFilter(new BodyDrag(window));
}

void SetRoundedOutline(QWidget& window, int cornerSize) {
    QPainterPath rounded;
    // The radius is half of cornerSize, so each corner ellipse is cornerSize across.
    rounded.addRoundedRect(QRectF(window.rect()), cornerSize / 2.0, cornerSize / 2.0);
    window.setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

int ScreenTickMs(const QWidget& window) {
    const QScreen* screen = window.screen();
    const double rate =
        screen != nullptr && screen->refreshRate() > 1 ? screen->refreshRate() : kScreenRateFallback;
    // Rounded up: 60 Hz gives 17 ms, 144 Hz gives 7 ms.
    return static_cast<int>(std::ceil(1000.0 / rate));
}

}  // namespace nimbra
