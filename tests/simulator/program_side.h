#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <termios.h>

namespace nimbra::sim::testing {

inline constexpr std::chrono::seconds kPatience{5};

// The program's end of the simulated device's terminal, opened the way a serial port is: plain
// POSIX, raw mode, at a baud rate.
class ProgramSide {
  public:
    explicit ProgramSide(const std::string& path, speed_t lineSpeed = B115200);
    ~ProgramSide();
    ProgramSide(const ProgramSide&) = delete;
    ProgramSide& operator=(const ProgramSide&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    bool Send(std::string_view text);

    enum class ReadEnd { Satisfied, TimedOut, HungUp };
    // Hands every chunk that arrives to take until take returns true, the terminal hangs up or
    // limit passes.
    ReadEnd ReadUntil(const std::function<bool(std::span<const std::uint8_t>)>& take,
                      std::chrono::milliseconds limit = kPatience);

  private:
    int fd_ = -1;
};

}  // namespace nimbra::sim::testing
