/*
 * Builds the array view as a C2Array under the owner window, with the standard dialogs.
 */
#include "views/array/array_view_factory.h"

#include "views/array/c2array.h"

namespace nimbra {

std::unique_ptr<LiveView> MakeArrayView(QWidget& owner, ViewServices services) {
    return std::make_unique<C2Array>(owner, std::move(services));
}

}  // namespace nimbra
