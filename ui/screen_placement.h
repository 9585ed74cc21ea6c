#pragma once

#include <vector>

#include "ui/window_placement.h"

class QWidget;

namespace nimbra {

// Moves a shown window beside the main window on the given side, inside the available area of the main
// window's screen, clear of the open windows (the window itself aside) where the screen has room
// (PlaceBesideMainWindow).
void PlaceBeside(QWidget& window, const QWidget& mainWindow, const std::vector<const QWidget*>& openWindows,
                 MainWindowSide side = MainWindowSide::Right);

// From now on, whenever the window changes its own size while shown, it is moved back inside the
// available area of its screen as far as it ran out.
void KeepOnScreenWhenResized(QWidget& window);

}  // namespace nimbra
