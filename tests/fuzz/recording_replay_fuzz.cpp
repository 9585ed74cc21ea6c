// Arbitrary recordings with arbitrary time indexes, opened for the player from a file and sought to
// their middle and last frames, as the player does.
//
// Input: a mode byte, two bytes giving the recording's length, the recording, then the index bytes.
// Mode bit 0 puts a valid index header before the index bytes; bit 1 builds the index from the
// recording's real frame starts, each moved by a signed index byte and stamped with the next one, so
// that near-miss offsets are common.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "link/frame_format.h"
#include "link/packet_file_reader.h"
#include "link/recording_index.h"
#include "link/recording_source.h"
#include "link/replay_cursor.h"
#include "tests/fuzz/fuzz_checks.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The files of every run, in a folder removed when the fuzzer exits.
class FuzzFolder {
  public:
    FuzzFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nimbra-replay-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

const std::filesystem::path& Folder() {
    static const FuzzFolder folder;
    return folder.Path();
}

void Write(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
    // A new file each time: ext4 writes a file out to disk on close when it was truncated and
    // rewritten, which made most of the fuzzer's time waiting for the disk.
    std::filesystem::remove(file);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    nimbra::fuzzing::Require(out != nullptr, "the fuzzer's files can be written");
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);
}

// Where the reader finds frames in the recording.
std::vector<std::uint64_t> FrameStarts(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint64_t> starts;
    if (size == 0) return starts;
    std::FILE* stream = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (stream == nullptr) return starts;
    nimbra::PacketFileReader reader;
    reader.Open(stream);
    std::uint64_t position = 0;
    using Kind = nimbra::PacketFileReader::ItemKind;
    for (auto item = reader.Next(); item.kind != Kind::End && item.kind != Kind::TruncatedFrame;
         item = reader.Next()) {
        if (item.kind == Kind::Frame) {
            starts.push_back(position);
            position += item.payload.size() + nimbra::kFrameOverheadBytes;
        } else {
            ++position;
        }
    }
    return starts;
}

Bytes IndexFromFrames(const std::vector<std::uint64_t>& starts, const std::uint8_t* data, std::size_t size) {
    const auto header = nimbra::EncodeRecordingIndexHeader();
    Bytes index(header.begin(), header.end());
    std::uint64_t microseconds = 0;
    for (std::size_t i = 0; i < starts.size() && 2 * i + 1 < size; ++i) {
        const auto shift = static_cast<std::int8_t>(data[2 * i]);
        microseconds += data[2 * i + 1] * 100u;
        const auto entry = nimbra::EncodeRecordingIndexEntry(
            {starts[i] + static_cast<std::uint64_t>(static_cast<std::int64_t>(shift)), microseconds});
        index.insert(index.end(), entry.begin(), entry.end());
    }
    return index;
}

void CheckState(const nimbra::ReplayState& state, std::size_t frames) {
    const nimbra::AcquisitionData& data = state.data;
    nimbra::fuzzing::Require(data.historyCount >= 0 && data.historyCount <= nimbra::kTouchHistoryEntries,
                             "history count in range");
    nimbra::fuzzing::Require(
        data.historyWriteIndex >= 0 && data.historyWriteIndex < nimbra::kTouchHistoryEntries,
        "history write index in range");
    nimbra::fuzzing::Require(data.framesDecoded <= frames, "no more frames decoded than the recording holds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nimbra;
    if (size < 3) return 0;
    const std::uint8_t mode = data[0];
    const std::size_t recordingBytes = std::min<std::size_t>(data[1] | data[2] << 8, size - 3);
    const std::uint8_t* recording = data + 3;
    const std::uint8_t* indexBytes = recording + recordingBytes;
    const std::size_t indexSize = size - 3 - recordingBytes;

    const std::filesystem::path file = Folder() / "run.dat";
    Write(file, recording, recordingBytes);
    Bytes index;
    if (mode & 2) {
        index = IndexFromFrames(FrameStarts(recording, recordingBytes), indexBytes, indexSize);
    } else {
        if (mode & 1) {
            const auto header = EncodeRecordingIndexHeader();
            index.assign(header.begin(), header.end());
        }
        index.insert(index.end(), indexBytes, indexBytes + indexSize);
    }
    if (mode & 4)
        std::filesystem::remove(RecordingIndexPath(file));
    else
        Write(RecordingIndexPath(file), index.data(), index.size());

    const OpenedRecording opened = OpenRecording(file);
    fuzzing::Require((opened.source == nullptr) != opened.problem.empty(), "a source or a problem, not both");
    if (opened.source == nullptr) return 0;
    const ReplaySource& source = *opened.source;
    const std::size_t frames = source.FrameCount();
    fuzzing::Require(frames > 0, "an opened recording has a frame");
    fuzzing::Require(frames * kFrameOverheadBytes <= recordingBytes, "every frame takes bytes of its own");
    for (std::size_t n = 1; n < frames; ++n)
        fuzzing::Require(source.Microseconds(n) >= source.Microseconds(n - 1), "times never go back");

    AcquisitionData start;
    ReplayCursor cursor(source, start);
    for (const std::size_t frame : {frames / 2, frames - 1}) {
        ReplayState state;
        std::string problem;
        const bool read = cursor.StateAfter(frame, state, problem);
        fuzzing::Require(read || !problem.empty(), "a seek that stops says why");
        CheckState(state, frames);
    }
    return 0;
}
