#include "tools/simulator/terminal_baud_rate.h"

// The kernel's own termios2, which carries any baud rate as a number; the C library's termios only
// knows the standard rates. The two cannot share a file.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace nimbra::sim {

int TerminalBaudRate(int fd) {
    termios2 settings{};
    if (::ioctl(fd, TCGETS2, &settings) != 0) return 0;
    return static_cast<int>(settings.c_ospeed);
}

}  // namespace nimbra::sim
