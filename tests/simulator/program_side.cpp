/*
 * Opens the simulated device's terminal the way the program opens a serial port and moves bytes
 * over it under deadlines. Send loops over short writes and waits in poll while the non-blocking
 * descriptor is full. ReadUntil polls and reads into one reused buffer. It hands each chunk to the
 * caller's callback until the callback is satisfied, the deadline passes or the terminal hangs up.
 */
#include "tests/simulator/program_side.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace nimbra::sim::testing {

ProgramSide::ProgramSide(const std::string& path, speed_t lineSpeed) {
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. O_NONBLOCK lets
    // poll timeouts bound every wait. If the open fails, fd_ stays negative and IsOpen reports
    // false.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) return;
    // Raw mode passes bytes through without line editing, echo or translation; TCSANOW applies the
    // settings at once.
    termios settings{};
    ::tcgetattr(fd_, &settings);
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, lineSpeed);
    ::tcsetattr(fd_, TCSANOW, &settings);
}

ProgramSide::~ProgramSide() {
    if (fd_ >= 0) ::close(fd_);
}

bool ProgramSide::Send(std::string_view text) {
    while (!text.empty()) {
        const ssize_t count = ::write(fd_, text.data(), text.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN) return false;
            pollfd writable{fd_, POLLOUT, 0};
            // Each wait for room gets its own kPatience. A timeout or a poll error gives up with
            // false, possibly after part of the text was written.
            if (::poll(&writable, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) <= 0) {
                return false;
            }
            continue;
        }
        // Dropping the written bytes from the view makes the next write resume where a short write
        // stopped.
        text.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

ProgramSide::ReadEnd ProgramSide::ReadUntil(const std::function<bool(std::span<const std::uint8_t>)>& take,
                                            std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::array<std::uint8_t, 8192> chunk{};
    while (true) {
        // The time left is recomputed on every pass, so retries after EINTR or an empty poll never
        // extend the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return ReadEnd::TimedOut;
        pollfd readable{fd_, POLLIN, 0};
        // The extra millisecond offsets the truncation to whole milliseconds. A poll that times
        // out then ends at or past the deadline, and the next pass returns TimedOut.
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno != EINTR) return ReadEnd::HungUp;
        if (ready <= 0) continue;
        const ssize_t count = ::read(fd_, chunk.data(), chunk.size());
        if (count > 0) {
            // The span points into the reused buffer and holds only this read's bytes; it is valid
            // only during the callback.
            if (take(std::span(chunk.data(), static_cast<std::size_t>(count)))) return ReadEnd::Satisfied;
            continue;
        }
        // A read of 0 means the other end closed. Any error other than EAGAIN or EINTR is also
        // treated as a hang-up.
        if (count == 0 || (errno != EAGAIN && errno != EINTR)) return ReadEnd::HungUp;
    }
}

}  // namespace nimbra::sim::testing
