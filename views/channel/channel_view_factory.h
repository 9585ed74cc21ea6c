#pragma once

#include <memory>

#include "ui/live_view.h"

namespace nimbra {

// Makes the channel view the main window's DATA box opens.
std::unique_ptr<LiveView> MakeChannelView(QWidget& owner, ViewServices services);

}  // namespace nimbra
