/*
 * Opens the pair in a fixed order: the device side, then unlocking and naming the program side,
 * then opening that side and switching it to raw mode. A failed step closes whatever is already
 * open and reports the step together with the system's error text.
 */
#include "tools/simulator/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace nimbra::sim {

namespace {

std::string Failure(const std::string& step, int errorCode) {
    return "pseudo-terminal: " + step + ": " + std::strerror(errorCode);
}

}  // namespace

bool PseudoTerminal::Open(std::string& error) {
    // Closing first means that reopening releases any earlier pair.
    Close();
    // posix_openpt rather than openpty: the descriptors must not leak into child processes, and only
    // this way are they close-on-exec from the start.
    deviceFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (deviceFd_ < 0) {
        error = Failure("posix_openpt", errno);
        return false;
    }
    std::array<char, 128> name{};
    if (::grantpt(deviceFd_) != 0 || ::unlockpt(deviceFd_) != 0 ||
        ::ptsname_r(deviceFd_, name.data(), name.size()) != 0) {
        error = Failure("unlocking the terminal", errno);
        Close();
        return false;
    }
    programPath_ = name.data();
    // Raw mode set through this descriptor belongs to the terminal, so the program finds it
    // already raw when it opens the same path.
    heldProgramFd_ = ::open(programPath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (heldProgramFd_ < 0) {
        // errno is saved before the message is built, because the string operations may change it.
        const int openError = errno;
        error = Failure("opening " + programPath_, openError);
        Close();
        return false;
    }
    termios settings{};
    if (::tcgetattr(heldProgramFd_, &settings) != 0) {
        error = Failure("reading the terminal settings", errno);
        Close();
        return false;
    }
    ::cfmakeraw(&settings);
    if (::tcsetattr(heldProgramFd_, TCSANOW, &settings) != 0) {
        error = Failure("setting raw mode", errno);
        Close();
        return false;
    }
    return true;
}

void PseudoTerminal::Close() {
    if (deviceFd_ >= 0) ::close(deviceFd_);
    if (heldProgramFd_ >= 0) ::close(heldProgramFd_);
    deviceFd_ = -1;
    heldProgramFd_ = -1;
    programPath_.clear();
}

}  // namespace nimbra::sim
