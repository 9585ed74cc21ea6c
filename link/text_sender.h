#pragma once

#include <string_view>

namespace nimbra {

// Sends command text to the device; nothing is sent while no port is open.
class TextSender {
  public:
    virtual ~TextSender() = default;
    virtual void SendText(std::string_view text) = 0;
    // False while no port is open or the open one was lost: text sent now would go nowhere.
    virtual bool CanSend() const = 0;
};

}  // namespace nimbra
