#include "link/packet_file_reader.h"

#include <cerrno>
#include <cstring>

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
    file_ = stream;
    position_ = 0;
    end_ = 0;
    readFailed_ = false;
    buffer_.resize(kReadChunk + kMaxFrameBytes);
}

bool PacketFileReader::Open(const std::filesystem::path& path) {
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    const int openError = errno;
    Open(stream);
    if (file_ == nullptr) {
        errno = openError;
        return false;
    }
    // A folder opens fine as a stream but cannot be read; report it as not openable.
    if (std::filesystem::is_directory(path)) {
        std::fclose(file_);
        file_ = nullptr;
        errno = EISDIR;
        return false;
    }
    return true;
}

std::size_t PacketFileReader::Available(std::size_t count) {
    if (end_ - position_ >= count || file_ == nullptr) return end_ - position_;
    std::memmove(buffer_.data(), buffer_.data() + position_, end_ - position_);
    end_ -= position_;
    position_ = 0;
    while (end_ < count) {
        const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
        if (got == 0) {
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
    if (at[0] != kFrameStartByte || Available(kFrameHeaderBytes) < kFrameHeaderBytes) {
        ++position_;
        return Only(ItemKind::Noise);
    }
    at = buffer_.data() + position_;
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
        position_ = end_;
        return Only(ItemKind::TruncatedFrame);
    }
    at = buffer_.data() + position_;
    const std::span<const std::uint8_t> payload(at + kFrameHeaderBytes, length);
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
