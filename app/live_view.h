#pragma once

#include <QWidget>
#include <functional>
#include <memory>

namespace nimbra {

// One of the live views the main window opens with its DATA, SCREEN and ARRAY boxes.
class LiveView {
  public:
    virtual ~LiveView() = default;
    virtual QWidget& Window() = 0;
    // The view's START/STOP button: starts its updating when stopped, stops it when running.
    virtual void StartStop() = 0;
    virtual void SetRunning(bool running) = 0;
    // The screen view asks the device for its line mode ("n") instead of the dot mode ("m").
    virtual bool WantsLineMode() const { return false; }
};

using LiveViewFactory = std::function<std::unique_ptr<LiveView>(QWidget& owner)>;

}  // namespace nimbra
