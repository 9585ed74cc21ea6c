#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace nimbra {

struct PortReadResult {
    std::size_t bytes = 0;
    bool failed = false;  // the port is gone (unplugged, hung up): no further reads will succeed
    std::string error;
};

// An open serial port. Read is called by one thread only; Write and Interrupt may be called from any
// thread, also while a Read waits.
class SerialPort {
  public:
    virtual ~SerialPort() = default;
    // Waits up to timeout for received bytes (or an Interrupt) and returns what was read.
    virtual PortReadResult Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) = 0;
    // Bytes written; fewer than asked when the port would not take them in time.
    virtual std::size_t Write(std::span<const std::uint8_t> bytes) = 0;
    virtual void Interrupt() = 0;
};

class LinkThread {
  public:
    virtual ~LinkThread() = default;
    virtual void Join() = 0;
};

// Opens ports of one kind. Open is called on the link's reader thread, and the port is destroyed there
// too, so a port may be bound to the thread it was opened on.
class SerialPortBackend {
  public:
    virtual ~SerialPortBackend() = default;
    // Null, with a reason in error, when the port cannot be opened with 8 data bits, no parity, one
    // stop bit and no flow control at this baud rate.
    virtual std::unique_ptr<SerialPort> Open(const std::string& portName, int baudRate,
                                             std::string& error) = 0;
    virtual std::unique_ptr<LinkThread> StartThread(std::function<void()> body);
};

}  // namespace nimbra
