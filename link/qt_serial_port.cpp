#include "link/qt_serial_port.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QSerialPort>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "link/port_permission_advice.h"

namespace nimbra {

namespace {

// The longest a command write waits for the driver to take its bytes.
constexpr int kWriteWaitMs = 500;

class QtSerialPort final : public SerialPort {
  public:
    QtSerialPort(std::unique_ptr<QSerialPort> port, int wakeFd)
        : port_(std::move(port)), fd_(static_cast<int>(port_->handle())), wakeFd_(wakeFd) {}
    ~QtSerialPort() override {
        port_->close();
        ::close(wakeFd_);
    }

    PortReadResult Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
        pollfd watched[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = ::poll(watched, 2, static_cast<int>(timeout.count()));
        if (ready < 0) return errno == EINTR ? PortReadResult{} : Failure(std::strerror(errno));
        if (watched[1].revents & POLLIN) {
            std::uint64_t ignored = 0;
            [[maybe_unused]] const ssize_t drained = ::read(wakeFd_, &ignored, sizeof ignored);
            return {};
        }
        if (watched[0].revents & POLLIN) {
            const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
            if (got > 0) return {.bytes = static_cast<std::size_t>(got), .failed = false, .error = {}};
            if (got == 0) return Failure("the device hung up");
            if (errno == EAGAIN || errno == EINTR) return {};
            return Failure(std::strerror(errno));
        }
        if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return Failure("the device hung up");
        return {};
    }

    std::size_t Write(std::span<const std::uint8_t> bytes) override {
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t put = ::write(fd_, bytes.data() + written, bytes.size() - written);
            if (put > 0) {
                written += static_cast<std::size_t>(put);
                continue;
            }
            if (put < 0 && errno == EINTR) continue;
            if (put < 0 && errno != EAGAIN) break;
            pollfd writable{fd_, POLLOUT, 0};
            if (::poll(&writable, 1, kWriteWaitMs) <= 0 || (writable.revents & POLLOUT) == 0) break;
        }
        return written;
    }

    void Interrupt() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t signalled = ::write(wakeFd_, &one, sizeof one);
    }

  private:
    static PortReadResult Failure(std::string reason) {
        return {.bytes = 0, .failed = true, .error = std::move(reason)};
    }

    std::unique_ptr<QSerialPort> port_;
    int fd_;
    int wakeFd_;
};

// The device file behind a port name, with every symbolic link resolved. Qt names its lock file after
// the path it is given, and root ignores the terminal's exclusive mode, so two names of one device
// (a /dev/serial/by-id link and /dev/ttyUSB0) would otherwise both open it and split its stream.
// A bare name means a device in /dev, as Qt reads it; a path that does not resolve is left for the
// open to report.
std::string DeviceLocation(const std::string& portName) {
    const bool isPath =
        portName.starts_with('/') || portName.starts_with("./") || portName.starts_with("../");
    const std::filesystem::path location = isPath ? portName : "/dev/" + portName;
    std::error_code unresolved;
    const std::filesystem::path device = std::filesystem::canonical(location, unresolved);
    return unresolved ? location.string() : device.string();
}

// Qt reports a port held by someone else (its lock file, or the terminal's exclusive mode) as a
// permission error, the same as a device the user may not open at all; the file's permissions tell
// the two apart. A user refused the device itself is told how to get access: Qt's reason alone leaves
// a newcomer stuck.
std::string OpenFailure(const QSerialPort& port, const std::string& location) {
    const std::string reason = port.errorString().toStdString();
    if (port.error() != QSerialPort::PermissionError) return reason;
    if (::access(location.c_str(), R_OK | W_OK) == 0) return "the port is in use by another program";
    const std::optional<DeviceFileAccess> access = ReadDeviceFileAccess(location);
    return access ? reason + ".\n" + PermissionAdvice(*access) : reason;
}

class QtLinkThread final : public LinkThread {
  public:
    explicit QtLinkThread(std::function<void()> body) : thread_(QThread::create(std::move(body))) {
        thread_->start();
    }
    void Join() override { thread_->wait(); }

  private:
    std::unique_ptr<QThread> thread_;
};

}  // namespace

std::unique_ptr<SerialPort> QtSerialPortBackend::Open(const std::string& portName, int baudRate,
                                                      std::string& error) {
    const std::string location = DeviceLocation(portName);
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(QString::fromStdString(location));
    if (!port->open(QIODevice::ReadWrite)) {
        error = OpenFailure(*port, location);
        return nullptr;
    }
    const bool configured = port->setBaudRate(baudRate) && port->setDataBits(QSerialPort::Data8) &&
                            port->setParity(QSerialPort::NoParity) &&
                            port->setStopBits(QSerialPort::OneStop) &&
                            port->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        error = "the port refused " + std::to_string(baudRate) +
                " baud, 8 data bits, no parity, one stop bit (" + port->errorString().toStdString() + ")";
        return nullptr;
    }
    port->clear(QSerialPort::AllDirections);
    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<QtSerialPort>(std::move(port), wakeFd);
}

std::unique_ptr<LinkThread> QtSerialPortBackend::StartThread(std::function<void()> body) {
    return std::make_unique<QtLinkThread>(std::move(body));
}

}  // namespace nimbra
