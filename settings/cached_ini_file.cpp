#include "settings/cached_ini_file.h"

#include <chrono>
#include <map>
#include <string>
#include <system_error>
#include <utility>

#include "settings/atomic_file_write.h"
#include "settings/file_write_lock.h"

namespace nimbra {

namespace {

// File systems stamp modification times in coarse steps (a clock tick, whole seconds on some), so two
// rewrites in place within one step can leave the same stamp. A parse of a file changed that recently is
// not trusted: it is read again on every call until the file is older than this.
constexpr auto kUnsettledAge = std::chrono::seconds(2);

std::shared_ptr<const IniDocument> EmptyDocument() {
    static const auto empty = std::make_shared<const IniDocument>();
    return empty;
}

std::string RegistryKey(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? path : absolute).lexically_normal().string();
}

}  // namespace

std::shared_ptr<CachedIniFile> CachedIniFile::ForPath(const std::filesystem::path& path) {
    static std::mutex registryMutex;
    static std::map<std::string, std::weak_ptr<CachedIniFile>> registry;

    const std::string key = RegistryKey(path);
    std::lock_guard lock(registryMutex);
    std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<CachedIniFile>& slot = registry[key];
    if (auto existing = slot.lock()) return existing;
    auto created = std::make_shared<CachedIniFile>(key);
    slot = created;
    return created;
}

std::shared_ptr<const IniDocument> CachedIniFile::Current() {
    std::shared_ptr<const IniDocument> current = CurrentOrUnreadable();
    return current ? current : EmptyDocument();
}

bool CachedIniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    std::lock_guard writing(writeMutex_);
    // Decided once before the lock is taken: windows write back the keys they have just read, and those
    // writes then wait for no other process and leave no lock file behind.
    std::optional<Change> change = ChangeOfCurrent(section, key, value);
    if (!change || !change->changesTheFile) return change.has_value();

    std::optional<FileWriteLock> lock = FileWriteLock::Acquire(path_);
    if (!lock) return false;
    // Another process may have replaced the file since it was read above.
    change = ChangeOfCurrent(section, key, value);
    if (!change || !change->changesTheFile) return change.has_value();
    const std::optional<FileStamp> stamp = WriteFileAtomically(*lock, change->text);
    if (!stamp) return false;
    {
        std::lock_guard cache(cacheMutex_);
        Remember(*stamp, std::make_shared<const IniDocument>(std::move(change->document)));
    }
    const std::filesystem::path folder = lock->File().parent_path();
    lock.reset();
    SyncFolder(folder);
    return true;
}

std::optional<CachedIniFile::Change> CachedIniFile::ChangeOfCurrent(std::string_view section,
                                                                    std::string_view key,
                                                                    std::string_view value) {
    const std::shared_ptr<const IniDocument> current = CurrentOrUnreadable();
    // A file that is there but cannot be read must not be replaced by one that holds only this key.
    if (!current) return std::nullopt;
    Change change{.document = *current, .text = {}, .changesTheFile = false};
    if (!change.document.Set(section, key, value)) return std::nullopt;
    change.text = change.document.Render();
    change.changesTheFile = change.text != current->Render();
    return change;
}

std::shared_ptr<const IniDocument> CachedIniFile::CurrentOrUnreadable() {
    std::lock_guard lock(cacheMutex_);
    const std::optional<FileStamp> stamp = StampOfFile(path_);
    if (!stamp) {
        parsed_.reset();
        return EmptyDocument();
    }
    if (parsed_ && parsed_->settled && parsed_->stamp == *stamp) return parsed_->document;

    std::optional<StampedText> file = ReadStampedFile(path_);
    if (!file) {
        parsed_.reset();
        return nullptr;
    }
    Remember(file->stamp, std::make_shared<const IniDocument>(IniDocument::Parse(file->text)));
    return parsed_->document;
}

void CachedIniFile::Remember(const FileStamp& stamp, std::shared_ptr<const IniDocument> document) {
    const bool settled = std::chrono::system_clock::now() - stamp.Modified() >= kUnsettledAge;
    parsed_ = Parsed{.stamp = stamp, .document = std::move(document), .settled = settled};
}

}  // namespace nimbra
