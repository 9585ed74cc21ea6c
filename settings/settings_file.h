#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "settings/save_failure.h"

namespace nimbra {

class CachedIniFile;

// The INI file that holds every persistent setting, read and written key by key the way the platform's
// private-profile functions do it. Copies share the file; any thread may call any function, and several
// processes may write the same file at once without losing each other's keys. A missing file, section or
// key reads as the default; every write that changes a value rewrites the file at once, atomically. The
// file is parsed once and read again only when another program changes it.
class SettingsFile {
  public:
    explicit SettingsFile(const std::filesystem::path& path);

    // Absolute and without "." or "..": every object naming the same file shares one cache and one lock.
    const std::filesystem::path& Path() const;

    // The decimal number at the start of the value (0 when it does not start with one); the default when
    // the section or the key is missing.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;

    // The value, or the default text when the key is missing, cut to size - 1 characters; size 0 gives
    // an empty text.
    std::string GetString(std::string_view section, std::string_view key, std::string_view defaultText,
                          std::size_t size) const;

    // Replaces the key's value, or adds the key, and the section, and the file (with its folder) when they
    // are missing; every other line stays as it was. Returns whether the file holds the value afterwards.
    // A value the file cannot take is still read back for as long as the process runs, and saved with
    // the next write that succeeds.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInt(std::string_view section, std::string_view key, int value);

    // Calls the handler, on the writing thread, when a write cannot be saved: for the first such write
    // and for the first after a save succeeded again. The handler is called until the returned object
    // is destroyed.
    class FailureSubscription;
    [[nodiscard]] FailureSubscription OnSaveFailure(SaveFailureHandler handler);

    // Keeps the writes this thread makes while it lives in memory, readable at once, and saves them in
    // one rewrite of the file when it ends: for a window that writes back many keys as it opens. Other
    // threads' writes are not held back, and save the batch's values with theirs.
    class WriteBatch;

  private:
    std::shared_ptr<CachedIniFile> file_;
};

class SettingsFile::WriteBatch {
  public:
    explicit WriteBatch(SettingsFile& settings);
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;
    ~WriteBatch();

  private:
    std::shared_ptr<CachedIniFile> file_;
    bool open_;
};

class SettingsFile::FailureSubscription {
  public:
    FailureSubscription(std::shared_ptr<CachedIniFile> file, int id) : file_(std::move(file)), id_(id) {}
    FailureSubscription(FailureSubscription&&) noexcept = default;
    FailureSubscription& operator=(FailureSubscription&&) = delete;
    ~FailureSubscription();

  private:
    std::shared_ptr<CachedIniFile> file_;
    int id_;
};

}  // namespace nimbra
