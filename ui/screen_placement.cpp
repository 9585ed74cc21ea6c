/*
 * Connects Qt windows to the rectangle arithmetic of window_placement. Widget, frame and screen
 * geometry are turned into ScreenRect and FrameMargins values, a target frame is computed from
 * them, and the window moves only when that frame's top-left corner differs from where it is.
 * PlaceBeside does this once, while KeepOnScreenWhenResized attaches a window-owned filter that
 * clamps the frame into its screen's available area after each resize while the window is shown.
 */
#include "ui/screen_placement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace nimbra {

namespace {

ScreenRect ToScreenRect(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// Gives how far the client area sits inside the frame on each side; a frame at x 100 with the
// client at x 108 gives a left margin of 8.
FrameMargins MarginsOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// Moves the window's frame to the frame's new top-left corner, when it differs.
void MoveFrame(QWidget& window, const ScreenRect& frame) {
    if (window.frameGeometry().topLeft() != QPoint(frame.x, frame.y)) window.move(frame.x, frame.y);
}

class ScreenKeeper final : public QObject {
  public:
    explicit ScreenKeeper(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Resize && window_.isVisible() &&
            window_.screen() != nullptr) {
            MoveFrame(window_, KeepInside(ToScreenRect(window_.frameGeometry()),
                                          ToScreenRect(window_.screen()->availableGeometry())));
        }
        return false;
    }

  private:
    QWidget& window_;
};

}  // namespace

void PlaceBeside(QWidget& window, const QWidget& mainWindow, const std::vector<const QWidget*>& openWindows,
                 MainWindowSide side) {
    const QScreen* screen = mainWindow.screen();
    if (screen == nullptr) return;
    PlacementScene scene{.availableArea = ToScreenRect(screen->availableGeometry()),
                         .mainFrame = ToScreenRect(mainWindow.frameGeometry()),
                         .openFrames = {}};
    for (const QWidget* open : openWindows)
        if (open != &window) scene.openFrames.push_back(ToScreenRect(open->frameGeometry()));
    MoveFrame(window, PlaceBesideMainWindow(scene, window.width(), window.height(), MarginsOf(window), side));
}

void KeepOnScreenWhenResized(QWidget& window) {
    // The window is the keeper's QObject parent, so it owns and later deletes it; each call
    // installs one more filter.
    new ScreenKeeper(window);
}

}  // namespace nimbra
