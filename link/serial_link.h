#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "link/byte_queue.h"
#include "link/frame_assembler.h"
#include "link/reply_assembler.h"
#include "link/run_flags.h"
#include "link/serial_port.h"

namespace nimbra {

struct LinkCounters {
    std::atomic<std::uint64_t> bytesReceived{0};
    std::atomic<std::uint64_t> bytesLost{0};  // reads dropped because the receive queue was full
};

// The serial port with its reader thread: received bytes go through the receive queue into the frame
// assembler (UART) or the reply assembler (bridge), chosen by the protocol after every burst.
class SerialLink {
  public:
    // Both called on the reader thread; they must not call back into the link.
    struct Events {
        // Once, as the reader ends; IsConnected is already false.
        std::function<void(const std::string& reason)> portFailed;
        std::function<void(std::size_t lostBytes)> queueFull;
    };

    static constexpr std::size_t kReadBytes = 4000;

    SerialLink(SerialPortBackend& backend, FrameAssembler& frames, ReplyAssembler& replies,
               const std::atomic<int>& protocolMode);
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;
    ~SerialLink();

    void SetEvents(Events events);

    // Opens the port and starts the reader. False, with the reason, when the port cannot be opened.
    bool Open(const std::string& portName, int baudRate, std::string& error);
    // Ends the reader and releases the port; waits for both. Not to be called from the reader thread.
    void Close();
    bool IsConnected() const { return connected_.load(std::memory_order_acquire); }
    std::string PortName() const;

    // Writes the bytes one at a time, as the bridge board expects; nothing when no port is open or
    // the open one has failed.
    std::size_t Write(std::span<const std::uint8_t> bytes);
    std::size_t WriteText(std::string_view text);

    const LinkCounters& Counters() const { return counters_; }

  private:
    void ReaderLoop(SerialPort& port);
    void Take(std::span<const std::uint8_t> bytes);
    void Pump();

    SerialPortBackend& backend_;
    FrameAssembler& frames_;
    ReplyAssembler& replies_;
    const std::atomic<int>& protocolMode_;
    Events events_;

    ByteQueue queue_;  // reader thread only
    std::atomic<bool> connected_{false};
    std::atomic<bool> stopRequested_{false};
    std::unique_ptr<LinkThread> reader_;
    mutable std::mutex portMutex_;  // guards port_ and portName_ against the reader's end
    SerialPort* port_ = nullptr;
    std::string portName_;
    LinkCounters counters_;
};

}  // namespace nimbra
