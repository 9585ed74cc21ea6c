/*
 * Writes and checks the time index that sits beside a recording. The Encode functions build the
 * 12-byte header (magic, then a 4-byte version) and the 16-byte entries. ReadRecordingIndex reads
 * the index file up to a cap worked out from the recording's size, then hands the bytes to
 * ParseRecordingIndex, which checks the header and every entry against that size. Failures never
 * throw: they come back as a RecordingIndex whose problem text is set and whose entry list is
 * empty.
 */
#include "link/recording_index.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>

namespace nimbra {
namespace {

// Low byte first: version 1 in 4 bytes is 01 00 00 00.
template <std::size_t Bytes>
void PutLittleEndian(std::uint8_t* out, std::uint64_t value) {
    for (std::size_t i = 0; i < Bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

template <std::size_t Bytes>
std::uint64_t GetLittleEndian(const std::uint8_t* in) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < Bytes; ++i) value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    return value;
}

// A fresh index, so a failure partway through parsing drops every entry read so far.
RecordingIndex Unusable(std::string problem) {
    RecordingIndex index;
    index.problem = std::move(problem);
    return index;
}

}  // namespace

std::filesystem::path RecordingIndexPath(const std::filesystem::path& recording) {
    std::filesystem::path index = recording;
    // The suffix goes after the whole name, keeping the extension: a.dat becomes a.dat.idx.
    index += ".idx";
    return index;
}

std::array<std::uint8_t, kRecordingIndexHeaderBytes> EncodeRecordingIndexHeader() {
    std::array<std::uint8_t, kRecordingIndexHeaderBytes> header{};
    std::copy(kRecordingIndexMagic.begin(), kRecordingIndexMagic.end(), header.begin());
    // The version follows the 8 magic bytes directly, filling the rest of the 12-byte header.
    PutLittleEndian<4>(header.data() + kRecordingIndexMagic.size(), kRecordingIndexVersion);
    return header;
}

std::array<std::uint8_t, kRecordingIndexEntryBytes> EncodeRecordingIndexEntry(
    const RecordingIndexEntry& entry) {
    std::array<std::uint8_t, kRecordingIndexEntryBytes> bytes{};
    PutLittleEndian<8>(bytes.data(), entry.offset);
    PutLittleEndian<8>(bytes.data() + 8, entry.microseconds);
    return bytes;
}

RecordingIndex ParseRecordingIndex(std::span<const std::uint8_t> bytes, std::uint64_t recordingBytes,
                                   const std::string& indexName) {
    if (bytes.size() < kRecordingIndexHeaderBytes ||
        !std::equal(kRecordingIndexMagic.begin(), kRecordingIndexMagic.end(), bytes.begin()))
        return Unusable(indexName + " is not a time index of a recording");
    const std::uint64_t version = GetLittleEndian<4>(bytes.data() + kRecordingIndexMagic.size());
    if (version != kRecordingIndexVersion)
        return Unusable(indexName + " has version " + std::to_string(version) +
                        "; this program reads version " + std::to_string(kRecordingIndexVersion));

    const std::span<const std::uint8_t> body = bytes.subspan(kRecordingIndexHeaderBytes);
    // Whole entries only: a 40-byte body gives 2 entries and leaves 8 bytes over, which sets
    // lastEntryCutShort.
    const std::size_t count = body.size() / kRecordingIndexEntryBytes;
    RecordingIndex index;
    index.lastEntryCutShort = body.size() % kRecordingIndexEntryBytes != 0;
    index.entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* at = body.data() + i * kRecordingIndexEntryBytes;
        const RecordingIndexEntry entry{GetLittleEndian<8>(at), GetLittleEndian<8>(at + 8)};
        const std::string frame = "frame " + std::to_string(i + 1);
        // The recording's first frame is at byte 0, so an index for the same file must start
        // there.
        if (i == 0 && entry.offset != 0)
            return Unusable(indexName + ": the first frame does not start at the beginning of the recording");
        if (entry.offset >= recordingBytes)
            return Unusable(indexName + ": " + frame + " starts at byte " + std::to_string(entry.offset) +
                            ", beyond the end of the recording (" + std::to_string(recordingBytes) +
                            " bytes)");
        if (i > 0 && entry.offset <= index.entries.back().offset)
            return Unusable(indexName + ": " + frame + " does not start after the frame before it");
        if (i > 0 && entry.microseconds < index.entries.back().microseconds)
            return Unusable(indexName + ": the time goes backwards at " + frame);
        index.entries.push_back(entry);
    }
    return index;
}

RecordingIndex ReadRecordingIndex(const std::filesystem::path& recording) {
    const std::filesystem::path indexPath = RecordingIndexPath(recording);
    const std::string indexName = indexPath.filename().string();
    std::error_code error;
    // The error_code overloads keep this function from throwing; an error from exists also reads
    // as false, so it is reported as missing.
    const std::uint64_t recordingBytes = std::filesystem::file_size(recording, error);
    if (error) return Unusable("cannot read " + recording.filename().string() + ": " + error.message());
    if (!std::filesystem::exists(indexPath, error)) return Unusable(indexName + " is missing");

    // Offsets rise strictly within the recording, so no usable index holds more entries than the
    // recording has bytes; reading stops there whatever size the file claims.
    constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
    // Offsets rise strictly below recordingBytes, so at most recordingBytes whole entries fit, and
    // one extra entry of room covers a cut-short tail: a 100-byte recording allows 12 + 101 × 16 =
    // 1628 bytes. Near the top of the range the product would overflow, so no cap applies there.
    const std::uint64_t largestUsable =
        recordingBytes >= kNoLimit / kRecordingIndexEntryBytes - 2
            ? kNoLimit
            : kRecordingIndexHeaderBytes + (recordingBytes + 1) * kRecordingIndexEntryBytes;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(indexPath.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) return Unusable("cannot read " + indexName + ": " + std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 65536> chunk{};
    while (bytes.size() <= largestUsable) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        if (got < chunk.size()) break;
    }
    // A short read alone does not tell end of file from failure; ferror does.
    if (std::ferror(file.get()) != 0) return Unusable("cannot read " + indexName + ": the read failed");
    if (bytes.size() > largestUsable)
        return Unusable(indexName + " holds more frames than the recording has bytes");
    return ParseRecordingIndex(bytes, recordingBytes, indexName);
}

}  // namespace nimbra
