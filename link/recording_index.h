#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace nimbra {

// The time index written beside a recording: NAME.dat gets NAME.dat.idx. The packet file itself has
// no time stamps and stays as it is; the index gives, for each frame of it, where the frame starts in
// the file and when it arrived.
//
// Layout, little-endian: the 8 bytes "NIMBRIDX", a 32-bit version (1), then one 16-byte entry per
// frame in file order: the frame's 64-bit byte offset in the recording and its 64-bit receive time in
// microseconds since the recording began (a steady clock, so never backwards). Entries are appended as
// frames arrive, so a program killed mid-write leaves whole entries followed by at most one short one.
inline constexpr std::array<std::uint8_t, 8> kRecordingIndexMagic = {'N', 'I', 'M', 'B', 'R', 'I', 'D', 'X'};
inline constexpr std::uint32_t kRecordingIndexVersion = 1;
inline constexpr std::size_t kRecordingIndexHeaderBytes = kRecordingIndexMagic.size() + 4;
inline constexpr std::size_t kRecordingIndexEntryBytes = 16;

struct RecordingIndexEntry {
    std::uint64_t offset = 0;
    std::uint64_t microseconds = 0;
    bool operator==(const RecordingIndexEntry&) const = default;
};

std::filesystem::path RecordingIndexPath(const std::filesystem::path& recording);
std::array<std::uint8_t, kRecordingIndexHeaderBytes> EncodeRecordingIndexHeader();
std::array<std::uint8_t, kRecordingIndexEntryBytes> EncodeRecordingIndexEntry(
    const RecordingIndexEntry& entry);

struct RecordingIndex {
    // Empty when usable; otherwise why the index cannot be used, in words for the user.
    std::string problem;
    std::vector<RecordingIndexEntry> entries;
    // The last entry was cut short (the recording program was stopped while writing it) and is left out.
    bool lastEntryCutShort = false;

    bool Usable() const { return problem.empty(); }
};

// Checks the index bytes against a recording of `recordingBytes` bytes. `indexName` names the index in
// the problem text.
RecordingIndex ParseRecordingIndex(std::span<const std::uint8_t> bytes, std::uint64_t recordingBytes,
                                   const std::string& indexName);

// Reads the index beside `recording`; never throws.
RecordingIndex ReadRecordingIndex(const std::filesystem::path& recording);

}  // namespace nimbra
