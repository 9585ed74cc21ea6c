#pragma once

#include <string>

namespace nimbra::sim {

// The device's end of a pseudo-terminal pair. The program opens the other end by its path, as it
// would a USB serial adapter. The device keeps that other end open as well: without it, reads on
// this side fail with EIO whenever the program has the port closed. Closing this side hangs the
// terminal up, which the program sees as an unplugged adapter.
class PseudoTerminal {
  public:
    PseudoTerminal() = default;
    ~PseudoTerminal() { Close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Opens a new pair in raw mode; this side does not block.
    bool Open(std::string& error);
    void Close();

    int DeviceFd() const { return deviceFd_; }
    // The path the program opens, /dev/pts/N.
    const std::string& ProgramPath() const { return programPath_; }

  private:
    int deviceFd_ = -1;
    int heldProgramFd_ = -1;
    std::string programPath_;
};

}  // namespace nimbra::sim
