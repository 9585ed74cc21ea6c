/*
 * Turns a packet file into frames and single noise bytes, scanning through a buffer refilled in
 * chunks. Open sets up the stream and the buffer, Available moves unread bytes to the front and
 * reads more, and Next examines the header at the read position. Next advances by one byte for
 * anything that starts no frame and by the whole frame otherwise. A returned payload points into
 * the buffer, so the next Available call may move or overwrite it.
 */
#include "link/packet_file_reader.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "link/frame_format.h"

namespace nimbra {

namespace {
constexpr std::size_t kReadChunk = 64 * 1024;

PacketFileReader::Item Only(PacketFileReader::ItemKind kind) {
    PacketFileReader::Item item;
    item.kind = kind;
    return item;
}
}  // namespace

PacketFileReader::~PacketFileReader() {
    if (file_ != nullptr) std::fclose(file_);
}

void PacketFileReader::Open(std::FILE* stream) {
    if (file_ != nullptr) std::fclose(file_);
    openError_.clear();
    file_ = stream;
    position_ = 0;
    end_ = 0;
    readFailed_ = false;
    // The buffer holds a read chunk plus the largest frame, so the bytes a frame needs fit even
    // after leftover unread bytes are moved to the front.
    buffer_.resize(kReadChunk + kMaxFrameBytes);
}

bool PacketFileReader::Open(const std::filesystem::path& path, Source source) {
    // Closes any earlier stream first, so after a failed open the reader has no stream and Next
    // returns End.
    Open(nullptr);
    openError_.clear();
    // A player opens without blocking, so that a FIFO with no writer cannot hang it before the type
    // check refuses it; a stream is opened as a shell command opens one, waiting for its writer.
    const bool regularOnly = source == Source::RegularFile;
    const int descriptor =
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (regularOnly ? O_NONBLOCK : 0));
    if (descriptor < 0) {
        // errno is saved because strerror and the string assignment may change it, and the caller
        // reads errno after a false return.
        const int openError = errno;
        openError_ = std::strerror(openError);
        errno = openError;
        return false;
    }
    struct stat status {};
    int failure = 0;
    if (::fstat(descriptor, &status) != 0) {
        failure = errno;
        openError_ = std::strerror(failure);
    } else if (S_ISDIR(status.st_mode)) {
        failure = EISDIR;
        openError_ = "it is a folder, not a recording";
    } else if (regularOnly && !S_ISREG(status.st_mode)) {
        failure = EINVAL;
        openError_ = "it is not a regular file (a FIFO, a device or a socket cannot be played)";
    } else if (const int flags = ::fcntl(descriptor, F_GETFL);
               flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        failure = errno;
        openError_ = std::strerror(failure);
    }
    // On success the FILE owns the descriptor; on any failure the descriptor is closed below
    // instead.
    std::FILE* stream = failure == 0 ? ::fdopen(descriptor, "rb") : nullptr;
    if (failure == 0 && stream == nullptr) {
        failure = errno;
        openError_ = std::strerror(failure);
    }
    if (failure != 0) {
        ::close(descriptor);
        errno = failure;
        return false;
    }
    Open(stream);
    return true;
}

std::size_t PacketFileReader::Available(std::size_t count) {
    // With enough bytes already buffered, or no stream to read, nothing is read; otherwise the
    // unread bytes slide to the front to make room.
    if (end_ - position_ >= count || file_ == nullptr) return end_ - position_;
    std::memmove(buffer_.data(), buffer_.data() + position_, end_ - position_);
    end_ -= position_;
    position_ = 0;
    while (end_ < count) {
        const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
        if (got == 0) {
            // A read error keeps readFailed_ set for good; reaching the end of the file alone
            // leaves it unchanged.
            readFailed_ = readFailed_ || std::ferror(file_) != 0;
            break;
        }
        end_ += got;
    }
    return end_ - position_;
}

PacketFileReader::Item PacketFileReader::Next() {
    if (Available(1) == 0) return {};
    const std::uint8_t* at = buffer_.data() + position_;
    // A start byte with fewer than five header bytes before the end of the file is treated as
    // noise, one byte at a time.
    if (at[0] != kFrameStartByte || Available(kFrameHeaderBytes) < kFrameHeaderBytes) {
        ++position_;
        return Only(ItemKind::Noise);
    }
    // The pointer is taken again after every Available call, because the memmove there shifts the
    // buffer's contents.
    at = buffer_.data() + position_;
    // Both values are big-endian: length bytes 0x00 0x10 with complement bytes 0xFF 0xEF add up to
    // 0xFFFF, giving a 16-byte payload.
    const unsigned length = at[1] * 256u + at[2];
    const unsigned complement = at[3] * 256u + at[4];
    if (length + complement != 0xFFFF) {
        ++position_;
        return Only(ItemKind::Noise);
    }
    if (length > kMaxPayloadBytes) {
        ++position_;
        return Only(ItemKind::OversizeLength);
    }
    const std::size_t frameBytes = length + kFrameOverheadBytes;
    if (Available(frameBytes) < frameBytes) {
        // A truncated frame consumes all buffered input, so the next call reports End once the
        // file has no more bytes.
        position_ = end_;
        return Only(ItemKind::TruncatedFrame);
    }
    at = buffer_.data() + position_;
    const std::span<const std::uint8_t> payload(at + kFrameHeaderBytes, length);
    // The checksum sits big-endian in the two bytes after the payload, and the end byte is the
    // frame's last byte.
    const unsigned storedChecksum =
        at[kFrameHeaderBytes + length] * 256u + at[kFrameHeaderBytes + length + 1];
    Item item{.kind = ItemKind::Frame,
              .payload = payload,
              .checksumOk = storedChecksum == FrameChecksum(payload),
              .endByteOk = at[frameBytes - 1] == kFrameEndByte};
    position_ += frameBytes;
    return item;
}

std::string NoFrameIn(const std::filesystem::path& file) {
    return "'" + file.string() + "' holds no frame: is it a recording?";
}

}  // namespace nimbra
