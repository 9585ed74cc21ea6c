#pragma once

#include <memory>

#include "ui/live_view.h"

namespace nimbra {

// Makes the array view the first time the main window's ARRAY box is checked.
std::unique_ptr<LiveView> MakeArrayView(QWidget& owner, ViewServices services);

}  // namespace nimbra
