#pragma once

#include <memory>

#include "ui/live_view.h"

namespace nimbra {

// Makes the screen view the first time the main window's SCREEN box is checked.
std::unique_ptr<LiveView> MakeScreenView(QWidget& owner, ViewServices services);

}  // namespace nimbra
