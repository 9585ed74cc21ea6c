/*
 * Gives SerialPortBackend its default StartThread: each body runs on a new std::thread, and Join
 * waits for it, doing nothing once already joined.
 */
#include "link/serial_port.h"

#include <thread>

namespace nimbra {

namespace {
class StandardThread final : public LinkThread {
  public:
    explicit StandardThread(std::function<void()> body) : thread_(std::move(body)) {}
    void Join() override {
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::thread thread_;
};
}  // namespace

std::unique_ptr<LinkThread> SerialPortBackend::StartThread(std::function<void()> body) {
    return std::make_unique<StandardThread>(std::move(body));
}

}  // namespace nimbra
