/*
 * Saves a replay source as a recording file and, when the source has recorded times, a time index
 * beside it. Each file goes through a TemporaryFile: created with an exclusive open under a hidden
 * random name in the target's folder, written, flushed and synced by Finish, then renamed over the
 * target by ReplaceTarget. A TemporaryFile destroyed before its rename closes and unlinks what it
 * made, so any early return cleans up. WriteRecording finishes both files before renaming either,
 * renames the recording before the index, and syncs the folder last.
 */
#include "link/recording_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <system_error>

#include "link/frame_format.h"
#include "link/record_encoder.h"
#include "link/recording_index.h"
#include "link/temporary_name.h"

namespace nimbra {

namespace {

constexpr int kTemporaryNameAttempts = 100;

std::string Reason(int errorCode) {
    // fwrite need not set errno, so a failure that leaves it at 0 gets a generic reason.
    return errorCode != 0 ? std::strerror(errorCode) : "the write failed";
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    // A bare file name has an empty parent path; "." puts the temporary file and the folder sync
    // in the working directory.
    return folder.empty() ? "." : folder;
}

// A link is left a link: the file it leads to is the one replaced.
std::filesystem::path Followed(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) return file;
    // When the link cannot be resolved the link's own path is used, and the rename then replaces
    // the link itself.
    const std::filesystem::path target = std::filesystem::weakly_canonical(file, error);
    return error ? file : target;
}

// A file written beside its target under a name of its own, renamed over the target only when whole;
// removed otherwise. Errors name the target, which is the file the user knows.
class TemporaryFile {
  public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (file_ != nullptr) std::fclose(file_);
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
    }

    bool Create(const std::filesystem::path& target, std::string& error) {
        target_ = target;
        const std::filesystem::path folder = FolderOf(target);
        int descriptor = -1;
        // EEXIST means the random name was taken, so another is tried, up to 100 times; any other
        // open error stops at once.
        for (int attempt = 0; attempt < kTemporaryNameAttempts && descriptor < 0; ++attempt) {
            temporary_ = (folder / ("." + target.filename().string() + "." + RandomNameSuffix())).string();
            // The usual permissions of a new file (0666 less the umask) unless it replaces one.
            descriptor = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (descriptor < 0 && errno != EEXIST) break;
        }
        if (descriptor < 0) {
            const int openError = errno;
            temporary_.clear();
            error = "cannot write to folder " + folder.string() + ": " + Reason(openError);
            return false;
        }
        struct stat replaced {};
        // Only a regular file's permission bits are copied, so a replaced recording keeps its
        // mode.
        if (::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
            ::fchmod(descriptor, replaced.st_mode & 07777);
        file_ = ::fdopen(descriptor, "wb");
        if (file_ == nullptr) {
            const int openError = errno;
            ::close(descriptor);
            return Fail(openError, error);
        }
        return true;
    }

    bool Write(std::span<const std::uint8_t> bytes, std::string& error) {
        // Cleared so that a short write which sets no errno is reported with the generic reason.
        errno = 0;
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return Fail(errno, error);
        return true;
    }

    // Flushes the file to the disk and closes it, so that a power cut after the rename cannot leave
    // an empty file in the target's place.
    bool Finish(std::string& error) {
        errno = 0;
        const bool flushed = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
        const int flushError = errno;
        // The stream is closed even after a failed flush; the flush's error is the one reported.
        const bool closed = std::fclose(file_) == 0;
        const int closeError = errno;
        // Nulled so the destructor does not close the stream a second time.
        file_ = nullptr;
        if (!flushed) return Fail(flushError, error);
        if (!closed) return Fail(closeError, error);
        return true;
    }

    bool ReplaceTarget(std::string& error) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) return Fail(errno, error);
        // The temporary name now is the target, so the destructor must no longer unlink it.
        temporary_.clear();
        return true;
    }

  private:
    bool Fail(int errorCode, std::string& error) const {
        error = "cannot write " + target_.string() + ": " + Reason(errorCode);
        return false;
    }

    std::filesystem::path target_;
    std::string temporary_;  // empty once renamed into place
    std::FILE* file_ = nullptr;
};

void SyncFolder(const std::filesystem::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

}  // namespace

std::vector<std::uint8_t> DescribingPayload(const AcquisitionData& state) {
    const ArrayGeometry& g = state.geometry;
    return RecordEncoder()
        .Geometry(g.arraySampleWidth, g.arrayColumns, g.arrayRows, g.arrayColumnOffset, g.arrayRowOffset,
                  g.arrayWindowColumns, g.arrayWindowRows)
        .ScreenSize(state.screenSizeCode, state.screenSizeX, state.screenSizeY)
        .Take();
}

bool WriteRecording(const ReplaySource& source, const std::filesystem::path& file, std::string& error) {
    const std::size_t frameCount = source.FrameCount();
    if (frameCount == 0) {
        error = "there are no frames to save in " + file.string();
        return false;
    }
    // The index path comes from the name as given, then its own link, if any, is followed.
    const std::filesystem::path indexFile = Followed(RecordingIndexPath(file));
    const bool timed = source.HasRecordedTimes();
    TemporaryFile recording;
    TemporaryFile index;
    if (!recording.Create(Followed(file), error)) return false;
    // Returning here destroys `recording` too, removing its temporary file.
    if (timed && (!index.Create(indexFile, error) || !index.Write(EncodeRecordingIndexHeader(), error)))
        return false;

    std::uint64_t offset = 0;
    // Each index entry holds the offset where its frame begins in the recording; e.g. frames
    // encoding to 10 and 14 bytes get offsets 0 and 10.
    const auto put = [&](std::span<const std::uint8_t> payload, std::uint64_t microseconds) {
        const std::vector<std::uint8_t> frame = EncodeFrame(payload);
        if (timed && !index.Write(EncodeRecordingIndexEntry({offset, microseconds}), error)) return false;
        if (!recording.Write(frame, error)) return false;
        offset += frame.size();
        return true;
    };
    // The describing frame takes offset 0 and time 0, so the source's first frame starts at the
    // describing frame's encoded length.
    if (const std::optional<AcquisitionData> start = source.StartState();
        start && !put(DescribingPayload(*start), 0))
        return false;
    std::vector<std::uint8_t> payload;
    std::string problem;
    for (std::size_t frame = 0; frame < frameCount; ++frame) {
        if (!source.ReadPayload(frame, payload, problem)) {
            error = "cannot read frame " + std::to_string(frame + 1) + " to save: " + problem;
            return false;
        }
        // Frame numbers in messages count from one; an oversize payload stops the whole save.
        if (payload.size() > kMaxPayloadBytes) {
            error = "frame " + std::to_string(frame + 1) + " is longer than a device frame can be";
            return false;
        }
        if (!put(payload, source.Microseconds(frame))) return false;
    }
    // Both files are flushed before either is renamed, so a failed flush leaves both targets
    // untouched.
    if (!recording.Finish(error) || (timed && !index.Finish(error))) return false;

    if (!recording.ReplaceTarget(error)) return false;
    std::error_code ignored;
    if (!timed) {
        // Any error from the removal is ignored, including a missing index.
        std::filesystem::remove(indexFile, ignored);
    } else if (!index.ReplaceTarget(error)) {
        // The recording was replaced: an old index beside it would point into another file's frames.
        std::filesystem::remove(indexFile, ignored);
        error = file.string() + " was saved without its time index: " + error;
        return false;
    }
    // Makes the renames themselves durable; failures here are ignored.
    SyncFolder(FolderOf(Followed(file)));
    return true;
}

}  // namespace nimbra
