#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "link/serial_port.h"

namespace nimbra::testing {

// The far end of a fake serial line: what the program reads comes from here, what it writes lands here.
// Plain standard-library threading, so the link's threads can run under ThreadSanitizer.
class FakeDevice {
  public:
    // Bytes the program will read.
    void Send(std::string_view bytes);
    void Send(const std::vector<std::uint8_t>& bytes);
    // The next read fails, as with an unplugged adapter.
    void Unplug();
    // Answers each complete bridge command ('#' and two characters) with this reply; silent when empty.
    void AnswerCommandsWith(std::string reply);

    std::string Written() const;
    // Commands the program wrote, split after each '#' and the two characters behind it.
    std::vector<std::string> Commands() const;
    int Opens() const;
    int ReadsWhileFailed() const;
    // Waits until the program has written text containing what; false after timeout.
    bool WaitForWritten(std::string_view what, std::chrono::milliseconds timeout) const;

    std::atomic<bool> refuseOpen{false};

  private:
    friend class FakePort;
    friend class FakeBackend;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<std::uint8_t> toProgram_;
    std::string written_;
    std::string pendingCommand_;
    std::vector<std::string> commands_;
    std::string reply_;
    bool unplugged_ = false;
    bool interrupted_ = false;
    int opens_ = 0;
    int readsWhileFailed_ = 0;
};

class FakePort final : public SerialPort {
  public:
    explicit FakePort(FakeDevice& device) : device_(device) {}
    PortReadResult Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override;
    std::size_t Write(std::span<const std::uint8_t> bytes) override;
    void Interrupt() override;

  private:
    FakeDevice& device_;
};

class FakeBackend final : public SerialPortBackend {
  public:
    explicit FakeBackend(FakeDevice& device) : device_(device) {}
    std::unique_ptr<SerialPort> Open(const std::string& portName, int baudRate, std::string& error) override;

    std::string lastPortName;
    int lastBaudRate = 0;

  private:
    FakeDevice& device_;
};

}  // namespace nimbra::testing
