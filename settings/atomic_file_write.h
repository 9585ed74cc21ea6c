#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "settings/file_stamp.h"

namespace nimbra {

// Replaces the file's contents so that no reader ever sees a half-written file: the text goes to a
// temporary file in the same folder, which is then renamed over the file. Creates the folder when it is
// missing, keeps the file's permissions, and writes through a symbolic link to the file it points to.
// Returns the stamp of the new file; nothing when a step fails, and then the old file is untouched and no
// temporary file is left behind.
std::optional<FileStamp> WriteFileAtomically(const std::filesystem::path& path, std::string_view contents);

}  // namespace nimbra
