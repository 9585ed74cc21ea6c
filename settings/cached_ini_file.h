#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "settings/file_stamp.h"
#include "settings/ini_document.h"

namespace nimbra {

// The parsed settings file, shared by everyone in the process who names the same path. Reads reuse the
// parse for as long as the file keeps its stamp, so a key can be read every few milliseconds; a missing
// file reads as an empty document. Writes are serialised among the threads of the process and, through a
// lock file beside the settings file, among processes, so no writer loses another's keys. Safe to use
// from any thread.
class CachedIniFile {
  public:
    static std::shared_ptr<CachedIniFile> ForPath(const std::filesystem::path& path);

    explicit CachedIniFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& Path() const { return path_; }

    // The file as it is now; the document stays valid and unchanged however the file changes later.
    std::shared_ptr<const IniDocument> Current();

    // Sets the value in the file as it is now and writes the file back atomically, with every other writer
    // kept out from the read to the rename. A value the file already holds leaves the file untouched.
    // False when the value cannot be stored or the file cannot be written.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

  private:
    struct Change {
        IniDocument document;  // the file with the value set
        std::string text;      // the document rendered
        bool changesTheFile = false;
    };

    struct Parsed {
        FileStamp stamp;
        std::shared_ptr<const IniDocument> document;
        bool settled = false;
    };

    // What setting the value makes of the file as it is now; nothing when the value cannot be stored or
    // the file is there but cannot be read.
    std::optional<Change> ChangeOfCurrent(std::string_view section, std::string_view key,
                                          std::string_view value);
    // The file as it is now: empty when there is none, null when it is there but cannot be read. Both
    // from one look at the file, so a file another process creates meanwhile is not taken for an
    // unreadable one.
    std::shared_ptr<const IniDocument> CurrentOrUnreadable();
    void Remember(const FileStamp& stamp, std::shared_ptr<const IniDocument> document);

    const std::filesystem::path path_;
    std::mutex writeMutex_;  // held across a whole read, change and write
    std::mutex cacheMutex_;  // guards parsed_
    std::optional<Parsed> parsed_;
};

}  // namespace nimbra
