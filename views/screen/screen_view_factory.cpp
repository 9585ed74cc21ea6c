/*
 * Builds the screen view as a CScreen on the owner widget, handing it the services.
 */
#include "views/screen/screen_view_factory.h"

#include "views/screen/c_screen.h"

namespace nimbra {

std::unique_ptr<LiveView> MakeScreenView(QWidget& owner, ViewServices services) {
    return std::make_unique<CScreen>(owner, std::move(services));
}

}  // namespace nimbra
