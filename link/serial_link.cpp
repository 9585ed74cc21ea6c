#include "link/serial_link.h"

#include <array>

namespace nimbra {

namespace {
// How long one wait for data lasts before the reader looks at its stop flag again.
constexpr std::chrono::milliseconds kReadWait(200);
}  // namespace

SerialLink::SerialLink(SerialPortBackend& backend, FrameAssembler& frames, ReplyAssembler& replies,
                       const std::atomic<int>& protocolMode)
    : backend_(backend), frames_(frames), replies_(replies), protocolMode_(protocolMode) {}

SerialLink::~SerialLink() {
    Close();
}

void SerialLink::SetEvents(Events events) {
    events_ = std::move(events);
}

bool SerialLink::Open(const std::string& portName, int baudRate, std::string& error) {
    Close();
    stopRequested_ = false;
    // Shared with the reader, which may still be inside set_value when this thread wakes up.
    auto opened = std::make_shared<std::promise<std::string>>();
    std::future<std::string> openResult = opened->get_future();
    reader_ = backend_.StartThread([this, portName, baudRate, opened] {
        std::string reason;
        std::unique_ptr<SerialPort> port = backend_.Open(portName, baudRate, reason);
        if (!port) {
            opened->set_value(reason.empty() ? "the port cannot be opened" : reason);
            return;
        }
        {
            std::lock_guard lock(portMutex_);
            port_ = port.get();
            portName_ = portName;
        }
        connected_ = true;
        opened->set_value({});
        ReaderLoop(*port);
        std::lock_guard lock(portMutex_);
        port_ = nullptr;
        connected_ = false;
    });
    error = openResult.get();
    if (error.empty()) return true;
    reader_->Join();
    reader_.reset();
    return false;
}

void SerialLink::Close() {
    if (!reader_) return;
    stopRequested_ = true;
    {
        std::lock_guard lock(portMutex_);
        if (port_ != nullptr) port_->Interrupt();
    }
    reader_->Join();
    reader_.reset();
}

std::string SerialLink::PortName() const {
    std::lock_guard lock(portMutex_);
    return portName_;
}

std::size_t SerialLink::Write(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(portMutex_);
    if (port_ == nullptr || !IsConnected()) return 0;
    std::size_t written = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (port_->Write(bytes.subspan(i, 1)) != 1) break;
        ++written;
    }
    return written;
}

std::size_t SerialLink::WriteText(std::string_view text) {
    return Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void SerialLink::ReaderLoop(SerialPort& port) {
    std::array<std::uint8_t, kReadBytes> buffer{};
    while (!stopRequested_) {
        PortReadResult result = port.Read(buffer, kReadWait);
        // A burst: read until the port has nothing more, then hand the bytes on. A read that did not fill
        // the buffer took all there was: asking again would cost a system call for nothing.
        bool received = false;
        while (result.bytes > 0 && !result.failed) {
            received = true;
            Take(std::span(buffer).first(result.bytes));
            if (result.bytes < buffer.size()) break;
            result = port.Read(buffer, std::chrono::milliseconds(0));
        }
        if (received) Pump();
        if (result.failed) {
            // Marked before it is reported, so whoever hears of the failure already finds the link
            // unable to send.
            connected_ = false;
            if (!stopRequested_ && events_.portFailed) events_.portFailed(result.error);
            return;
        }
    }
}

void SerialLink::Take(std::span<const std::uint8_t> bytes) {
    counters_.bytesReceived.fetch_add(bytes.size(), std::memory_order_relaxed);
    if (queue_.PushAll(bytes)) return;
    // Make room by framing what is queued before giving up on these bytes.
    Pump();
    if (queue_.PushAll(bytes)) return;
    counters_.bytesLost.fetch_add(bytes.size(), std::memory_order_relaxed);
    if (events_.queueFull) events_.queueFull(bytes.size());
}

void SerialLink::Pump() {
    if (protocolMode_.load(std::memory_order_relaxed) == static_cast<int>(Protocol::Uart)) {
        frames_.PumpFrameBytes(queue_);
    } else {
        replies_.PumpReplyBytes(queue_);
    }
}

}  // namespace nimbra
