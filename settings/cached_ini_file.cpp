/*
 * Keeps one parsed settings document per file for the whole process and writes changes back under
 * a cross-process lock. ForPath hands out the instance for a normalised absolute path; Current and
 * Set call Refresh under cacheMutex_ to catch up with the file by its stamp. Set records the value
 * in unsaved_ and a new current_, then Save, under writeMutex_ and the file lock, lays unsaved_
 * over a fresh parse and writes atomically. cacheMutex_ is held only briefly, so readers go on
 * while a save waits for the disk.
 */
#include "settings/cached_ini_file.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "settings/ascii_text.h"
#include "settings/atomic_file_write.h"
#include "settings/file_write_lock.h"

namespace nimbra {

namespace {

// File systems stamp modification times in coarse steps (a clock tick, whole seconds on some), so two
// rewrites in place within one step can leave the same stamp. A parse of a file another program changed
// that recently is not trusted: it is read again on every call until the file is older than this.
constexpr auto kUnsettledAge = std::chrono::seconds(2);

std::shared_ptr<const IniDocument> EmptyDocument() {
    static const auto empty = std::make_shared<const IniDocument>();
    return empty;
}

// Relative and absolute spellings of one file give one key; when the absolute path cannot be had,
// the path as given is normalised instead.
std::string RegistryKey(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? path : absolute).lexically_normal().string();
}

// Stored entries are already trimmed; the names asked for are trimmed here, then compared ignoring
// ASCII case.
bool Names(const auto& entry, std::string_view section, std::string_view key) {
    return EqualsIgnoringAsciiCase(entry.section, TrimIniBlanks(section)) &&
           EqualsIgnoringAsciiCase(entry.key, TrimIniBlanks(key));
}

}  // namespace

std::shared_ptr<CachedIniFile> CachedIniFile::ForPath(const std::filesystem::path& path) {
    static std::mutex registryMutex;
    static std::map<std::string, std::weak_ptr<CachedIniFile>> registry;

    const std::string key = RegistryKey(path);
    std::lock_guard lock(registryMutex);
    // Instances nobody holds any more are dropped, so the registry does not grow.
    std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<CachedIniFile>& slot = registry[key];
    if (auto existing = slot.lock()) return existing;
    auto created = std::make_shared<CachedIniFile>(key);
    slot = created;
    return created;
}

std::shared_ptr<const IniDocument> CachedIniFile::Current() {
    std::lock_guard lock(cacheMutex_);
    // When the stamp is unchanged and trusted, this costs only taking the file's stamp.
    Refresh();
    return current_;
}

bool CachedIniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    if (!IniDocument::CanStore(section, key, value)) return false;
    std::unique_lock writing(writeMutex_);
    {
        std::lock_guard cache(cacheMutex_);
        Refresh();
        // Windows write back the keys they have just read; those writes cost no more than a look at
        // the file's stamp.
        if (current_->Holds(section, key, value)) return !IsUnsaved(section, key);
        // Readers see the new value from here on, whether or not the save below succeeds.
        KeepUnsaved(section, key, value);
    }
    // Inside this thread's batch the value waits for EndBatch, so false: the file does not hold it
    // yet.
    if (batchDepth_ > 0 && batchThread_ == std::this_thread::get_id()) return false;
    return SaveAndReport(writing);
}

bool CachedIniFile::BeginBatch() {
    std::lock_guard writing(writeMutex_);
    if (batchDepth_ > 0 && batchThread_ != std::this_thread::get_id()) return false;
    batchThread_ = std::this_thread::get_id();
    ++batchDepth_;
    return true;
}

bool CachedIniFile::EndBatch() {
    std::unique_lock writing(writeMutex_);
    // Only the outermost EndBatch saves; it assumes a matching BeginBatch succeeded on this
    // thread.
    if (--batchDepth_ > 0) return false;
    {
        std::lock_guard cache(cacheMutex_);
        if (unsaved_.empty()) return true;
    }
    return SaveAndReport(writing);
}

bool CachedIniFile::SaveAndReport(std::unique_lock<std::mutex>& writing) {
    std::string failure;
    if (Save(failure)) {
        failing_ = false;
        return true;
    }
    // Reports only on the change from succeeding to failing, since exchange returns the previous
    // flag.
    const bool firstFailure = !std::exchange(failing_, true);
    // Released first, so a handler that writes a setting does not block on writeMutex_.
    writing.unlock();
    if (firstFailure) Report(failure);
    return false;
}

int CachedIniFile::AddSaveFailureHandler(SaveFailureHandler handler) {
    std::lock_guard lock(handlerMutex_);
    handlers_.emplace(nextHandlerId_, std::move(handler));
    return nextHandlerId_++;
}

void CachedIniFile::RemoveSaveFailureHandler(int id) {
    std::lock_guard lock(handlerMutex_);
    handlers_.erase(id);
}

void CachedIniFile::Refresh() {
    const std::optional<FileStamp> stamp = StampOfFile(path_);
    // An untrusted parse of an existing file falls through and is read again; a file that is still
    // missing is not.
    if (looked_ && stamp == fileStamp_ && (trusted_ || !stamp)) return;
    looked_ = true;
    fileStamp_ = stamp;
    trusted_ = false;
    // This is the file a running save is putting in place, so its document is taken without
    // reading.
    if (replacement_ && stamp == replacement_->stamp) {
        trusted_ = true;
        fileDocument_ = replacement_->document;
    } else if (!stamp) {
        fileDocument_ = EmptyDocument();
    } else if (std::optional<StampedText> file = ReadStampedFile(path_)) {
        // The read may have found a newer file than the stamp taken above, so the read's own stamp
        // is kept.
        fileStamp_ = file->stamp;
        // A file modified 0.5 seconds ago stays untrusted and is read again on the next call; one
        // modified 3 seconds ago is trusted.
        trusted_ = std::chrono::system_clock::now() - file->stamp.Modified() >= kUnsettledAge;
        fileDocument_ = std::make_shared<const IniDocument>(IniDocument::Parse(file->text));
    } else {
        // Null marks a file that is there but unreadable, and Save refuses to overwrite it.
        fileDocument_ = nullptr;
    }

    const std::shared_ptr<const IniDocument> base = fileDocument_ ? fileDocument_ : EmptyDocument();
    current_ = unsaved_.empty() ? base : WithEntries(*base, unsaved_);
}

std::shared_ptr<const IniDocument> CachedIniFile::WithEntries(const IniDocument& base,
                                                              const std::vector<Entry>& entries) {
    auto document = std::make_shared<IniDocument>(base);
    for (const Entry& entry : entries) document->Set(entry.section, entry.key, entry.value);
    return document;
}

void CachedIniFile::KeepUnsaved(std::string_view section, std::string_view key, std::string_view value) {
    const auto same =
        std::ranges::find_if(unsaved_, [&](const Entry& entry) { return Names(entry, section, key); });
    if (same != unsaved_.end()) {
        same->value = value;
    } else {
        unsaved_.push_back(Entry{.section = std::string(TrimIniBlanks(section)),
                                 .key = std::string(TrimIniBlanks(key)),
                                 .value = std::string(value)});
    }
    // A fresh copy, so documents already handed out by Current stay unchanged.
    auto changed = std::make_shared<IniDocument>(*current_);
    changed->Set(section, key, value);
    current_ = std::move(changed);
}

bool CachedIniFile::IsUnsaved(std::string_view section, std::string_view key) const {
    return std::ranges::any_of(unsaved_, [&](const Entry& entry) { return Names(entry, section, key); });
}

bool CachedIniFile::Save(std::string& failure) {
    // Taken before the refresh, so no other process can change the file between this read and the
    // rename.
    std::optional<FileWriteLock> lock = FileWriteLock::Acquire(path_, failure);
    if (!lock) return false;
    std::shared_ptr<const IniDocument> file;
    std::vector<Entry> entries;
    {
        // Another process may have replaced the file since it was last looked at.
        std::lock_guard cache(cacheMutex_);
        Refresh();
        file = fileDocument_;
        entries = unsaved_;
    }
    // A file that is there but cannot be read must not be replaced by one that holds only these keys.
    if (!file) {
        failure = "the file " + path_.string() + " cannot be read";
        return false;
    }
    // When the file already holds every entry, nothing is written, yet the entries still count as
    // saved.
    const bool changesTheFile = std::ranges::any_of(
        entries, [&](const Entry& entry) { return !file->Holds(entry.section, entry.key, entry.value); });
    std::shared_ptr<const IniDocument> saved = WithEntries(*file, entries);
    std::optional<FileStamp> stamp;
    if (changesTheFile) {
        // Runs just before the rename, so a Refresh that sees the new stamp adopts this document.
        stamp = WriteFileAtomically(*lock, saved->Render(), failure, [&](const FileStamp& next) {
            std::lock_guard cache(cacheMutex_);
            replacement_ = Replacement{.stamp = next, .document = saved};
        });
    }
    {
        std::lock_guard cache(cacheMutex_);
        replacement_.reset();
        // A failed write keeps unsaved_, so the next successful save writes these values.
        if (changesTheFile && !stamp) return false;
        unsaved_.clear();
        if (changesTheFile) {
            // A new inode that only this process has written: its stamp tells it from any later version.
            fileStamp_ = stamp;
            trusted_ = true;
            fileDocument_ = std::move(saved);
        }
        current_ = fileDocument_;
    }
    if (!changesTheFile) return true;
    const std::filesystem::path folder = lock->File().parent_path();
    // The lock is released before SyncFolder, which waits for the disk.
    lock.reset();
    SyncFolder(folder);
    return true;
}

// Under the lock, so that a handler removed is not called afterwards.
void CachedIniFile::Report(const std::string& reason) {
    const SaveFailure failure{.path = path_, .reason = reason};
    std::lock_guard lock(handlerMutex_);
    for (const auto& [id, handler] : handlers_) handler(failure);
}

}  // namespace nimbra
