#pragma once

#include <memory>

#include "ui/live_view.h"

namespace nimbra {

// Makes the tuning window the first time the main window's TUNE box is checked.
std::unique_ptr<LiveView> MakeTuningView(QWidget& owner, ViewServices services);

}  // namespace nimbra
