#pragma once

class QWidget;

namespace nimbra {

// Lets the user move a window without a caption by dragging its body: by the window system where it
// can, else by following the mouse. The window owns what this installs.
void MoveByBody(QWidget& window);

// Gives the window a rounded outline whose corner ellipses are cornerSize pixels across.
void SetRoundedOutline(QWidget& window, int cornerSize);

// Milliseconds between two looks at a view's newest picture: the screen's refresh period, rounded up so
// that a view never paints faster than the screen shows (60 Hz when the screen does not say).
int ScreenTickMs(const QWidget& window);

}  // namespace nimbra
