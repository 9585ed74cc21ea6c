/*
 * Loads per-frame arrival times from a recording's index for the export. The times are accepted
 * only when the index is usable and holds exactly one entry per frame that the packet reader
 * counts. Otherwise no times are returned, with a warning unless the index is absent or the
 * recording cannot be read.
 */
#include "tools/noise/export_times.h"

#include <optional>
#include <system_error>

#include "link/packet_file_reader.h"
#include "link/recording_index.h"

namespace nimbra::noise {

namespace {

// Frames of the file as every reader of recordings counts them; nullopt when it cannot be read.
std::optional<std::uint64_t> CountFrames(const std::filesystem::path& recording) {
    PacketFileReader reader;
    if (!reader.Open(recording, PacketFileReader::Source::RegularFile)) return std::nullopt;
    std::uint64_t frames = 0;
    // Only Frame items are counted. Any other kind the reader yields is skipped, and the loop
    // stops at End.
    for (auto item = reader.Next(); item.kind != PacketFileReader::ItemKind::End; item = reader.Next())
        if (item.kind == PacketFileReader::ItemKind::Frame) ++frames;
    if (reader.ReadFailed()) return std::nullopt;
    return frames;
}

}  // namespace

ExportTimes ReadExportTimes(const std::filesystem::path& recording) {
    const std::filesystem::path indexPath = RecordingIndexPath(recording);
    std::error_code error;
    // A missing index, or one whose existence cannot be checked, gives empty times and no warning.
    if (!std::filesystem::exists(indexPath, error)) return {};

    const RecordingIndex index = ReadRecordingIndex(recording);
    if (!index.Usable()) return {.microseconds = {}, .warning = index.problem};
    const std::optional<std::uint64_t> frames = CountFrames(recording);
    // The export itself says why the recording cannot be read.
    if (!frames) return {};
    // Entries map to frames by position, so a count mismatch would shift every time; none of them
    // are used.
    if (*frames != index.entries.size())
        return {.microseconds = {},
                .warning = indexPath.filename().string() + " gives the times of " +
                           std::to_string(index.entries.size()) + " frames, but " +
                           recording.filename().string() + " holds " + std::to_string(*frames)};

    ExportTimes times;
    times.microseconds.reserve(index.entries.size());
    for (const RecordingIndexEntry& entry : index.entries) times.microseconds.push_back(entry.microseconds);
    return times;
}

}  // namespace nimbra::noise
