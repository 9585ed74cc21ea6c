/*
 * Forwards every read and write to the CachedIniFile that ForPath returns, which all objects for
 * one path share. Reads parse the document Current returns, and WriteInt stores the number's
 * decimal text. Subscriptions and batches hold their own shared pointer, so the cache outlives the
 * SettingsFile. Their destructors undo what their constructors began.
 */
#include "settings/settings_file.h"

#include "settings/cached_ini_file.h"
#include "settings/profile_reads.h"

namespace nimbra {

SettingsFile::SettingsFile(const std::filesystem::path& path) : file_(CachedIniFile::ForPath(path)) {}

const std::filesystem::path& SettingsFile::Path() const {
    return file_->Path();
}

int SettingsFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    return ReadProfileInt(*file_->Current(), section, key, defaultValue);
}

std::string SettingsFile::GetString(std::string_view section, std::string_view key,
                                    std::string_view defaultText, std::size_t size) const {
    return ReadProfileString(*file_->Current(), section, key, defaultText, size);
}

bool SettingsFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    return file_->Set(section, key, value);
}

bool SettingsFile::WriteInt(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, std::to_string(value));
}

SettingsFile::FailureSubscription SettingsFile::OnSaveFailure(SaveFailureHandler handler) {
    return FailureSubscription(file_, file_->AddSaveFailureHandler(std::move(handler)));
}

SettingsFile::FailureSubscription::~FailureSubscription() {
    // A moved-from subscription has a null pointer and removes nothing.
    if (file_) file_->RemoveSaveFailureHandler(id_);
}

SettingsFile::WriteBatch::WriteBatch(SettingsFile& settings)
    : file_(settings.file_), open_(file_->BeginBatch()) {}

SettingsFile::WriteBatch::~WriteBatch() {
    // EndBatch runs only when BeginBatch reported that it opened a batch.
    if (open_) file_->EndBatch();
}

}  // namespace nimbra
