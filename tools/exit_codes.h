#pragma once

namespace nimbra::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitFileError = 2;
inline constexpr int kExitDeviceError = 3;

}  // namespace nimbra::cli
