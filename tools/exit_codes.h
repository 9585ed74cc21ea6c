#pragma once

namespace nimbra::cli {

// What every command of nimbra-cli returns, so that a script can tell a failed check from a mistake in
// its own call and from a device that is not there; each command's help says when it returns which.
inline constexpr int kExitOk = 0;           // done, or a run ended as asked (its duration, Ctrl-C)
inline constexpr int kExitCheckFailed = 1;  // a check failed: thresholds, limits, a comparison
inline constexpr int kExitUsage = 2;        // bad arguments, or an input or output that cannot be used
inline constexpr int kExitDeviceError = 3;  // the port cannot be opened or failed, or no frame arrived

// A file that cannot be read or written is the caller's to fix, as a bad argument is.
inline constexpr int kExitUnusableInput = kExitUsage;

}  // namespace nimbra::cli
