/*
 * Implements the fake line. FakeDevice keeps all shared state under one mutex, and FakePort and
 * FakeBackend reach into it as friends. Every change a waiter may care about (bytes sent, unplug,
 * interrupt, writes) is followed by notify_all on changed_, which both FakePort::Read and
 * WaitForWritten wait on with a predicate. Opening through FakeBackend clears the unplugged state,
 * so from Unplug until the next Open every read fails.
 */
#include "tests/link/fake_serial_port.h"

#include <algorithm>

namespace nimbra::testing {

void FakeDevice::Send(std::string_view bytes) {
    {
        std::lock_guard lock(mutex_);
        toProgram_.insert(toProgram_.end(), bytes.begin(), bytes.end());
    }
    // Notifies after the lock is released so the woken reader can take the mutex at once.
    changed_.notify_all();
}

void FakeDevice::Send(const std::vector<std::uint8_t>& bytes) {
    Send(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void FakeDevice::Unplug() {
    {
        std::lock_guard lock(mutex_);
        unplugged_ = true;
    }
    changed_.notify_all();
}

void FakeDevice::AnswerCommandsWith(std::string reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
}

std::string FakeDevice::Written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

std::vector<std::string> FakeDevice::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

int FakeDevice::Opens() const {
    std::lock_guard lock(mutex_);
    return opens_;
}

int FakeDevice::ReadsWhileFailed() const {
    std::lock_guard lock(mutex_);
    return readsWhileFailed_;
}

// Each Write wakes this wait, and the predicate searches the whole written text, so unrelated
// writes and spurious wakeups just keep waiting.
bool FakeDevice::WaitForWritten(std::string_view what, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return written_.find(what) != std::string::npos; });
}

PortReadResult FakePort::Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) {
    std::unique_lock lock(device_.mutex_);
    device_.changed_.wait_for(lock, timeout, [&] {
        return !device_.toProgram_.empty() || device_.unplugged_ || device_.interrupted_;
    });
    // The interrupt flag is cleared by whichever Read runs next, whether or not it caused the
    // wake, so one Interrupt ends one wait.
    device_.interrupted_ = false;
    // Unplugged wins over queued data: bytes waiting in toProgram_ are not handed out, and each
    // failing read is counted.
    if (device_.unplugged_) {
        ++device_.readsWhileFailed_;
        return {.bytes = 0, .failed = true, .error = "the device hung up"};
    }
    // When the wait times out with nothing queued, count is 0 and the read reports no failure, as
    // a quiet line would.
    const std::size_t count = std::min(buffer.size(), device_.toProgram_.size());
    std::copy_n(device_.toProgram_.begin(), count, buffer.begin());
    device_.toProgram_.erase(device_.toProgram_.begin(),
                             device_.toProgram_.begin() + static_cast<long>(count));
    return {.bytes = count, .failed = false, .error = {}};
}

std::size_t FakePort::Write(std::span<const std::uint8_t> bytes) {
    {
        std::lock_guard lock(device_.mutex_);
        for (std::uint8_t byte : bytes) {
            const char c = static_cast<char>(byte);
            device_.written_ += c;
            device_.pendingCommand_ += c;
            const std::string& command = device_.pendingCommand_;
            // A command closes two characters after a '#': writing "AB#C1" closes the command
            // "AB#C1" on its last byte, so text before the '#' belongs to it. Each closed command
            // queues one copy of reply_, which adds nothing when the reply is empty.
            if (command.size() >= 3 && command[command.size() - 3] == '#') {
                device_.commands_.push_back(command);
                device_.pendingCommand_.clear();
                device_.toProgram_.insert(device_.toProgram_.end(), device_.reply_.begin(),
                                          device_.reply_.end());
            }
        }
    }
    // Wakes WaitForWritten and any Read waiting for a reply just queued.
    device_.changed_.notify_all();
    // Reports every byte as written; this fake never writes short.
    return bytes.size();
}

void FakePort::Interrupt() {
    {
        std::lock_guard lock(device_.mutex_);
        device_.interrupted_ = true;
    }
    device_.changed_.notify_all();
}

std::unique_ptr<SerialPort> FakeBackend::Open(const std::string& portName, int baudRate, std::string& error) {
    std::lock_guard lock(device_.mutex_);
    // A refused open leaves opens_, the unplugged state and the last port name and rate untouched.
    if (device_.refuseOpen) {
        error = "Permission error while locking the device";
        return nullptr;
    }
    ++device_.opens_;
    device_.unplugged_ = false;
    lastPortName = portName;
    lastBaudRate = baudRate;
    return std::make_unique<FakePort>(device_);
}

}  // namespace nimbra::testing
