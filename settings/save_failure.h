#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace nimbra {

// Why the settings file could not be written, for telling the user.
struct SaveFailure {
    std::filesystem::path path;  // the settings file
    std::string reason;          // for example "the folder /etc cannot be written (Permission denied)"
};

using SaveFailureHandler = std::function<void(const SaveFailure&)>;

}  // namespace nimbra
