#pragma once

#include <filesystem>
#include <string_view>

namespace nimbra {

// Every setting lives in section "NIMBRA"; the touch keys' row count is also written to "NIMTRA".
inline constexpr std::string_view kNimbraSection = "NIMBRA";
inline constexpr std::string_view kNimtraSection = "NIMTRA";

// The main window's sample-width box, which the views read afresh on every cycle. Without the key the box
// shows unchecked, and every view reads the values as that box shows them.
inline constexpr std::string_view kSixteenBitKey = "16Bit";
inline constexpr int kSixteenBitWhenUnset = 0;

// How much of a live UART run is kept for stepping back through it while paused: the last Seconds, in
// at most Megabytes of memory; 0 in either keeps nothing. Read when a run starts.
inline constexpr std::string_view kRewindSection = "Rewind";
inline constexpr std::string_view kRewindSecondsKey = "Seconds";
inline constexpr std::string_view kRewindMegabytesKey = "Megabytes";

// $NIMBRA_INI when set and not empty, else quorba/nimbra.ini in the user's configuration folder
// ($XDG_CONFIG_HOME, or ~/.config when that is unset, empty or relative). The folder is not created here;
// the first write creates it.
std::filesystem::path DefaultSettingsPath();

}  // namespace nimbra
