#pragma once

#include <filesystem>
#include <string_view>

namespace nimbra {

// Every setting lives in section "NIMBRA"; the touch keys' row count is also written to "NIMTRA".
inline constexpr std::string_view kNimbraSection = "NIMBRA";
inline constexpr std::string_view kNimtraSection = "NIMTRA";

// $NIMBRA_INI when set and not empty, else quorba/nimbra.ini in the user's configuration folder
// ($XDG_CONFIG_HOME, or ~/.config when that is unset, empty or relative). The folder is not created here;
// the first write creates it.
std::filesystem::path DefaultSettingsPath();

}  // namespace nimbra
