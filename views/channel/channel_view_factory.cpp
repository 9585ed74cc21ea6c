/*
 * Builds the channel view as a CDataDlg for the owner, handing it the view's services.
 */
#include "views/channel/channel_view_factory.h"

#include "views/channel/c_data_dlg.h"

namespace nimbra {

std::unique_ptr<LiveView> MakeChannelView(QWidget& owner, ViewServices services) {
    return std::make_unique<CDataDlg>(owner, std::move(services));
}

}  // namespace nimbra
