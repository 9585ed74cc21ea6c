/*
 * Creates the tuning window as a LiveView, giving it the owner widget and the view services.
 */
#include "views/tuning/tuning_view_factory.h"

#include "views/tuning/tuning_window.h"

namespace nimbra {

std::unique_ptr<LiveView> MakeTuningView(QWidget& owner, ViewServices services) {
    return std::make_unique<tuning::TuningWindow>(owner, std::move(services));
}

}  // namespace nimbra
