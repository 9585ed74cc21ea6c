#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "settings/file_stamp.h"
#include "settings/ini_document.h"
#include "settings/save_failure.h"

namespace nimbra {

// The parsed settings file, shared by everyone in the process who names the same path. The file is
// parsed once and read again only when its stamp changes, so a key can be read every few milliseconds
// whatever the file's size; a missing file reads as an empty document. Writes are serialised among the
// threads of the process and, through a lock file beside the settings file, among processes, so no
// writer loses another's keys. A value that cannot be saved is kept in memory and read back for the rest
// of the run, and saved with the next write that succeeds. Safe to use from any thread.
class CachedIniFile {
  public:
    static std::shared_ptr<CachedIniFile> ForPath(const std::filesystem::path& path);

    explicit CachedIniFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& Path() const { return path_; }

    // The settings as they are now: the file, with the values it could not take laid over it. The
    // document stays valid and unchanged however the file changes later.
    std::shared_ptr<const IniDocument> Current();

    // Sets the value and writes the file back atomically, with every other writer kept out from the read
    // to the rename. A value the settings already hold leaves the file untouched. True when the file holds
    // the value afterwards; false when the value cannot be stored (it is then not kept either) or the
    // file cannot be written.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    // While a batch is open, the writes of the thread that opened it are kept in memory and read back;
    // closing the batch saves them in one rewrite of the file. A write from another thread saves them
    // too. Batches of one thread nest; BeginBatch is false, and EndBatch must not follow, when another
    // thread has a batch open.
    bool BeginBatch();
    // True when the file holds every value written; a failure is reported as a failed write's is.
    bool EndBatch();

    // Handlers are called on the writing thread for the first failed save and again for the first one
    // after a save succeeded, not for every write while saving keeps failing. A handler must not add or
    // remove handlers.
    int AddSaveFailureHandler(SaveFailureHandler handler);
    void RemoveSaveFailureHandler(int id);

  private:
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
    };

    // The document with the entries set in it, in their order.
    static std::shared_ptr<const IniDocument> WithEntries(const IniDocument& base,
                                                          const std::vector<Entry>& entries);
    // Brings the parse up to date with the file; cacheMutex_ must be held.
    void Refresh();
    // The value is kept, replacing an earlier unsaved value of the same key; cacheMutex_ must be held.
    void KeepUnsaved(std::string_view section, std::string_view key, std::string_view value);
    bool IsUnsaved(std::string_view section, std::string_view key) const;
    // Writes every unsaved value into the file; writeMutex_ must be held.
    bool Save(std::string& failure);
    // Saves, and reports the failure when saving has just begun to fail; unlocks `writing`.
    bool SaveAndReport(std::unique_lock<std::mutex>& writing);
    void Report(const std::string& reason);

    const std::filesystem::path path_;
    std::mutex writeMutex_;  // held across a whole save, guards what follows
    bool failing_ = false;
    int batchDepth_ = 0;
    std::thread::id batchThread_;

    std::mutex cacheMutex_;               // guards what follows
    bool looked_ = false;                 // whether the file has been looked at yet
    std::optional<FileStamp> fileStamp_;  // nothing while the file is missing
    // Only a parse that cannot be mistaken for a later version is reused: a file written by this process,
    // or one old enough that no rewrite in place can have kept its modification time.
    bool trusted_ = false;
    std::shared_ptr<const IniDocument> fileDocument_;  // null when the file is there but cannot be read
    std::vector<Entry> unsaved_;                       // in the order written
    std::shared_ptr<const IniDocument> current_;       // fileDocument_ with unsaved_ laid over it
    // The file a save is putting in place, so that a reader who sees it before the save ends takes it
    // without reading it.
    struct Replacement {
        FileStamp stamp;
        std::shared_ptr<const IniDocument> document;
    };
    std::optional<Replacement> replacement_;

    std::mutex handlerMutex_;
    int nextHandlerId_ = 0;
    std::map<int, SaveFailureHandler> handlers_;
};

}  // namespace nimbra
