#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

namespace nimbra {

// Moves a window without a caption when the user drags its body: by the window system where it can,
// else by following the mouse.
class BodyDrag {
  public:
    void Press(QWidget& window, const QMouseEvent& event);
    void Move(QWidget& window, const QMouseEvent& event);
    void Release() { dragging_ = false; }

  private:
    QPoint offset_;
    bool dragging_ = false;
};

// Gives the window a rounded outline whose corner ellipses are cornerSize pixels across.
void SetRoundedOutline(QWidget& window, int cornerSize);

// Milliseconds between two looks at a view's newest picture: the screen's refresh period, rounded up so
// that a view never paints faster than the screen shows (60 Hz when the screen does not say).
int ScreenTickMs(const QWidget& window);

}  // namespace nimbra
