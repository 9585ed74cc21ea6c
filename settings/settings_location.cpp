#include "settings/settings_location.h"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace nimbra {

namespace {

std::filesystem::path Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::filesystem::path(value) : std::filesystem::path();
}

// Services and some sandboxes run without $HOME; the account's home folder still applies there.
std::filesystem::path HomeFolder() {
    std::filesystem::path home = Environment("HOME");
    if (!home.empty()) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

}  // namespace

std::filesystem::path DefaultSettingsPath() {
    const std::filesystem::path explicitPath = Environment("NIMBRA_INI");
    if (!explicitPath.empty()) return explicitPath;
    // Relative values are invalid by the XDG rules, which say to ignore them.
    std::filesystem::path configFolder = Environment("XDG_CONFIG_HOME");
    if (configFolder.empty() || configFolder.is_relative()) configFolder = HomeFolder() / ".config";
    return configFolder / "quorba" / "nimbra.ini";
}

}  // namespace nimbra
