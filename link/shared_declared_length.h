#pragma once

#include <atomic>
#include <cstdint>

namespace nimbra {

// The payload length declared by the last frame header read, live by the frame assembler or from a
// file by playback; the channel view refreshes as many channels as it says. One per device link, so
// that a replay drives the views exactly as live data does. Written and read from any thread.
class SharedDeclaredLength {
  public:
    void Publish(std::int32_t length) { value_.store(length, std::memory_order_relaxed); }
    std::int32_t Get() const { return value_.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::int32_t> value_{0};
};

}  // namespace nimbra
