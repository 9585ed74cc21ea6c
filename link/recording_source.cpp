#include "link/recording_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "link/frame_format.h"
#include "link/packet_file_reader.h"
#include "link/recording_index.h"

namespace nimbra {
namespace {

// The pace of a recording played without its times: a pass every 3 ms takes one noise byte or oversize
// header, and a frame with its checksum and end byte takes four passes, so a frame every 12 ms.
constexpr std::uint64_t kPassMicroseconds = 3000;
constexpr std::uint64_t kFrameMicroseconds = kPassMicroseconds * 4;

// How many index entries, besides the first and the last, are checked against the recording as it opens:
// enough to tell another recording's index, few enough to keep opening quick.
constexpr std::size_t kIndexEntriesChecked = 62;

std::string FrameName(std::size_t frame) {
    return "frame " + std::to_string(frame + 1);
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return descriptor_; }

  private:
    int descriptor_;
};

// What lies at a byte offset of the recording.
enum class FrameAt { Frame, NoFrame, CutShort, ReadFailed };

// Reads the whole frame at offset as PacketFileReader would take it; payload gets its payload.
FrameAt ReadFrameAt(int descriptor, std::uint64_t offset, std::vector<std::uint8_t>& payload,
                    int& readError) {
    std::uint8_t frame[kMaxFrameBytes];
    ssize_t got = 0;
    do {
        got = ::pread(descriptor, frame, sizeof frame, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        readError = errno;
        return FrameAt::ReadFailed;
    }
    const auto bytes = static_cast<std::size_t>(got);
    if (bytes < kFrameHeaderBytes) {
        // The file ends inside these bytes: a frame when they begin as one (length and complement
        // bytes add up as far as they go).
        const bool beginsFrame =
            bytes == 0 || (frame[0] == kFrameStartByte && (bytes < 4 || frame[1] + frame[3] == 0xFF));
        return beginsFrame ? FrameAt::CutShort : FrameAt::NoFrame;
    }
    const unsigned length = frame[1] * 256u + frame[2];
    const unsigned complement = frame[3] * 256u + frame[4];
    if (frame[0] != kFrameStartByte || length + complement != 0xFFFF || length > kMaxPayloadBytes)
        return FrameAt::NoFrame;
    if (bytes < length + kFrameOverheadBytes) return FrameAt::CutShort;
    payload.assign(frame + kFrameHeaderBytes, frame + kFrameHeaderBytes + length);
    return FrameAt::Frame;
}

std::uint64_t FrameEnd(std::uint64_t offset, const std::vector<std::uint8_t>& payload) {
    return offset + payload.size() + kFrameOverheadBytes;
}

class RecordingFileSource final : public ReplaySource {
  public:
    RecordingFileSource(int descriptor, std::string name, bool fromIndex)
        : descriptor_(descriptor), name_(std::move(name)), fromIndex_(fromIndex) {}

    std::size_t FrameCount() const override { return offsets_.size(); }
    bool HasRecordedTimes() const override { return fromIndex_; }
    std::uint64_t Microseconds(std::size_t frame) const override {
        return frame < microseconds_.size() ? microseconds_[frame] : 0;
    }

    bool ReadPayload(std::size_t frame, std::vector<std::uint8_t>& payload,
                     std::string& problem) const override {
        if (frame >= offsets_.size()) {
            problem = name_ + " has no " + FrameName(frame) + ": it holds " +
                      std::to_string(offsets_.size()) + " frames";
            return false;
        }
        const std::uint64_t offset = offsets_[frame];
        int readError = 0;
        switch (ReadFrameAt(descriptor_.Get(), offset, payload, readError)) {
            case FrameAt::Frame:
                return true;
            case FrameAt::ReadFailed:
                problem =
                    "cannot read " + FrameName(frame) + " of " + name_ + ": " + std::strerror(readError);
                return false;
            case FrameAt::CutShort:
                problem = name_ + " ends inside " + FrameName(frame) +
                          ": the file is shorter than when it was opened";
                return false;
            case FrameAt::NoFrame:
                problem = fromIndex_ ? "the time index of " + name_ + " puts " + FrameName(frame) +
                                           " at byte " + std::to_string(offset) + ", where no frame starts"
                                     : name_ + " changed since it was opened: " + FrameName(frame) +
                                           " no longer starts at byte " + std::to_string(offset);
                return false;
        }
        return false;
    }

    void Add(std::uint64_t offset, std::uint64_t microseconds) {
        offsets_.push_back(offset);
        microseconds_.push_back(microseconds);
    }
    void Reserve(std::size_t frames) {
        offsets_.reserve(frames);
        microseconds_.reserve(frames);
    }
    int Descriptor() const { return descriptor_.Get(); }

  private:
    FileDescriptor descriptor_;
    std::string name_;
    bool fromIndex_;
    std::vector<std::uint64_t> offsets_;
    std::vector<std::uint64_t> microseconds_;
};

// Scans the recording from byte `from` with the reader playback uses, adding each frame paced at 12 ms
// after `lastMicroseconds` (or as the first frame when the source has none yet).
void ScanFrames(RecordingFileSource& source, PacketFileReader& reader, std::uint64_t from,
                std::uint64_t lastMicroseconds) {
    using Kind = PacketFileReader::ItemKind;
    std::uint64_t position = from;
    std::uint64_t passesSinceLast = 0;
    bool anyFrame = source.FrameCount() > 0;
    for (auto item = reader.Next(); item.kind != Kind::End && item.kind != Kind::TruncatedFrame;
         item = reader.Next()) {
        if (item.kind != Kind::Frame) {
            ++position;
            ++passesSinceLast;
            continue;
        }
        if (anyFrame) {
            lastMicroseconds += kFrameMicroseconds + passesSinceLast * kPassMicroseconds;
        } else {
            lastMicroseconds = 0;
            anyFrame = true;
        }
        source.Add(position, lastMicroseconds);
        position += item.payload.size() + kFrameOverheadBytes;
        passesSinceLast = 0;
    }
}

// A stream over the recording from `from`, for the reader, sharing the source's open file.
bool OpenAt(PacketFileReader& reader, int descriptor, std::uint64_t from) {
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return false;
    std::FILE* stream = ::fdopen(copy, "rb");
    if (stream == nullptr) {
        ::close(copy);
        return false;
    }
    if (::fseeko(stream, static_cast<off_t>(from), SEEK_SET) != 0) {
        std::fclose(stream);
        return false;
    }
    reader.Open(stream);
    return true;
}

// Why the index cannot be trusted for this recording; empty when it has no entries or its first, last
// and a spread of other entries each point at a frame that ends before the next entry's. Drops a last entry
// whose frame the recording ends inside (the recorder was stopped while writing it).
std::string CheckIndexAgainst(int descriptor, std::vector<RecordingIndexEntry>& entries) {
    std::vector<std::uint8_t> payload;
    int readError = 0;
    if (!entries.empty() &&
        ReadFrameAt(descriptor, entries.back().offset, payload, readError) == FrameAt::CutShort)
        entries.pop_back();
    if (entries.empty()) return {};
    const std::size_t count = entries.size();
    const std::size_t step = std::max<std::size_t>(1, count / (kIndexEntriesChecked + 1));
    std::vector<std::size_t> checked;
    for (std::size_t i = 0; i < count; i += step) checked.push_back(i);
    if (checked.back() != count - 1) checked.push_back(count - 1);
    for (const std::size_t i : checked) {
        const FrameAt at = ReadFrameAt(descriptor, entries[i].offset, payload, readError);
        if (at == FrameAt::ReadFailed)
            return std::string("the recording cannot be read: ") + std::strerror(readError);
        if (at != FrameAt::Frame)
            return "no frame starts at byte " + std::to_string(entries[i].offset) + ", where it puts " +
                   FrameName(i);
        if (i + 1 < count && FrameEnd(entries[i].offset, payload) > entries[i + 1].offset)
            return FrameName(i) + " runs past the start it gives " + FrameName(i + 1);
    }
    return {};
}

}  // namespace

OpenedRecording OpenRecording(const std::filesystem::path& file) {
    OpenedRecording opened;
    const std::string name = file.filename().string();
    PacketFileReader reader;
    if (!reader.Open(file, PacketFileReader::Source::RegularFile)) {
        opened.problem = "Cannot open " + file.string() + ": " + reader.OpenError();
        return opened;
    }
    // The reader has refused anything but a regular file, so this open cannot block.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        opened.problem = "Cannot open " + file.string() + ": " +
                         (descriptor < 0 ? std::strerror(errno) : "it is not a regular file any more");
        if (descriptor >= 0) ::close(descriptor);
        return opened;
    }

    RecordingIndex index = ReadRecordingIndex(file);
    std::string unusable = index.problem;
    if (index.Usable()) {
        const std::string indexName = RecordingIndexPath(file).filename().string();
        const std::string mismatch = CheckIndexAgainst(descriptor, index.entries);
        if (!mismatch.empty())
            unusable = indexName + " is not the time index of " + name + " (" + mismatch + ")";
        else if (index.entries.empty())
            unusable = indexName + " holds no frame";
    }

    auto source = std::make_unique<RecordingFileSource>(descriptor, name, unusable.empty());
    if (unusable.empty()) {
        source->Reserve(index.entries.size());
        const std::uint64_t first = index.entries.front().microseconds;
        for (const RecordingIndexEntry& entry : index.entries)
            source->Add(entry.offset, entry.microseconds - first);
        std::vector<std::uint8_t> payload;
        int readError = 0;
        ReadFrameAt(descriptor, index.entries.back().offset, payload, readError);
        const std::uint64_t tail = FrameEnd(index.entries.back().offset, payload);
        const std::size_t indexed = source->FrameCount();
        PacketFileReader tailReader;
        if (OpenAt(tailReader, descriptor, tail))
            ScanFrames(*source, tailReader, tail, source->Microseconds(indexed - 1));
        if (source->FrameCount() > indexed)
            opened.notice = "the time index of " + name + " ends at " + FrameName(indexed - 1) + " of " +
                            std::to_string(source->FrameCount()) +
                            ": the frames after it play at 12 ms a frame";
    } else {
        ScanFrames(*source, reader, 0, 0);
        std::error_code ignored;
        opened.notice = std::filesystem::exists(RecordingIndexPath(file), ignored)
                            ? name + " plays at 12 ms a frame: " + unusable
                            : name + " has no time index: it plays at 12 ms a frame";
    }
    if (source->FrameCount() == 0) {
        opened.problem = NoFrameIn(file);
        opened.notice.clear();
        return opened;
    }
    opened.source = std::move(source);
    return opened;
}

}  // namespace nimbra
