#pragma once

namespace nimbra::cli {

// What the commands of nimbra-cli return; each command's help says when it returns which.
inline constexpr int kExitOk = 0;           // done, or a run ended as asked (its duration, Ctrl-C)
inline constexpr int kExitUsage = 1;        // bad arguments
inline constexpr int kExitFileError = 2;    // a file (or the simulator's terminal) cannot be made or read
inline constexpr int kExitDeviceError = 3;  // the port cannot be opened or failed, or the device fell silent

}  // namespace nimbra::cli
