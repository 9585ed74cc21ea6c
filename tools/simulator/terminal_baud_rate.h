#pragma once

namespace nimbra::sim {

// The baud rate the terminal behind fd is set to, as whoever opened its other end chose it (a
// pseudo-terminal's two ends share their settings); 0 when it cannot be read.
int TerminalBaudRate(int fd);

}  // namespace nimbra::sim
