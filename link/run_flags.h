#pragma once

#include <atomic>

#include "link/pause_flag.h"
#include "link/stop_flag.h"

namespace nimbra {

// The protocol list's order: the device streams frames (UART) or is polled through the bridge board.
enum class Protocol : int { Uart = 0, I2c10Bit = 1, I2c7Bit = 2 };

// The flags a run shares between the user-interface thread, the run workers, the reader and playback.
struct RunFlags {
    StopFlag stopped;  // 1: no run or playback is active
    std::atomic<int> protocolMode{0};
    std::atomic<int> countdownReload{10};
    std::atomic<int> countdownValue{0};
    PauseFlag paused{stopped};
    std::atomic<bool> portOpen{false};

    bool IsStopped() const { return stopped.load() != 0; }
    bool IsBridgeMode() const { return protocolMode.load() != 0; }
};

}  // namespace nimbra
