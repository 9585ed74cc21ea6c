#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "settings/file_stamp.h"
#include "settings/file_write_lock.h"

namespace nimbra {

// Replaces the contents of the locked file so that no reader ever sees a half-written file, not even after
// a power cut: the text goes to a temporary file in the same folder, is flushed to the disk, and the
// temporary file is renamed over the file. Keeps the file's permissions. Temporary files that writers
// killed mid-write left beside the file are removed first; the lock keeps every live writer out, so all
// of them are stale. A file its owner made read-only is left alone: the rename would replace it whatever
// its permissions say. Returns the stamp of the new file; nothing when a step fails, and then `failure`
// says why in words for the user, the old file is untouched and no temporary file of this write is left.
// `beforeReplacing` learns the new file's stamp just before the file takes the old one's place.
std::optional<FileStamp> WriteFileAtomically(const FileWriteLock& lock, std::string_view contents,
                                             std::string& failure,
                                             const std::function<void(const FileStamp&)>& beforeReplacing);

// Makes the renames done in the folder survive a power cut. It waits for the disk, so call it after the
// lock is released. A folder that cannot be flushed changes nothing for readers, so it is not reported.
void SyncFolder(const std::filesystem::path& folder);

}  // namespace nimbra
