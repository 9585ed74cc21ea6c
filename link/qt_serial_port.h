#pragma once

#include "link/serial_port.h"

namespace nimbra {

// Real serial ports through Qt SerialPort: it opens the device exclusively (lock file and TIOCEXCL)
// and sets the line; the reader then waits on the device itself, so that closing can wake it at once
// and a hang-up (an unplugged adapter) ends the link on its first report.
class QtSerialPortBackend final : public SerialPortBackend {
  public:
    std::unique_ptr<SerialPort> Open(const std::string& portName, int baudRate, std::string& error) override;
    // A Qt thread that never runs an event loop: the port's notifiers never fire, so no byte is read
    // behind the reader's back.
    std::unique_ptr<LinkThread> StartThread(std::function<void()> body) override;
};

}  // namespace nimbra
