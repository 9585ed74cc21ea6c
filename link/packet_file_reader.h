#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace nimbra {

// Reads a packet file (recorded frames back to back) the way playback scans it: a 0x01 byte whose two
// length bytes and their complement add up to 0xFFFF starts a frame; every other byte is noise. A
// frame's checksum and end byte are read with it but not required to be right.
class PacketFileReader {
  public:
    enum class ItemKind {
        Frame,           // payload, checksumOk and endByteOk are set
        Noise,           // one byte that starts no frame
        OversizeLength,  // a header declaring more than 2040 bytes; its start byte is skipped
        TruncatedFrame,  // the file ends inside a frame
        End,
    };
    struct Item {
        ItemKind kind = ItemKind::End;
        std::span<const std::uint8_t> payload;
        bool checksumOk = false;
        bool endByteOk = false;
    };

    PacketFileReader() = default;
    PacketFileReader(const PacketFileReader&) = delete;
    PacketFileReader& operator=(const PacketFileReader&) = delete;
    ~PacketFileReader();

    enum class Source {
        AnyStream,    // a file, a pipe or a device, read to its end (a FIFO waits for its writer)
        RegularFile,  // only a regular file; never blocks, not even on a FIFO without a writer
    };
    // False, with errno and OpenError() saying why, when the path cannot be opened for reading, is a
    // folder, or is not what source allows.
    bool Open(const std::filesystem::path& path, Source source = Source::AnyStream);
    // Why the last Open of a path failed, in words for the user.
    const std::string& OpenError() const { return openError_; }
    // Reads an already open stream and closes it when done.
    void Open(std::FILE* stream);
    // A read error ends the file early; this tells whether that happened.
    bool ReadFailed() const { return readFailed_; }

    // The next frame or noise byte. The payload stays valid until the next call.
    Item Next();

  private:
    // Makes at least count bytes available from the read position, as far as the file goes.
    std::size_t Available(std::size_t count);

    std::FILE* file_ = nullptr;
    std::vector<std::uint8_t> buffer_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    bool readFailed_ = false;
    std::string openError_;
};

// What a reader of recordings tells the user about a file that held not one frame: most likely it is
// not a recording at all, and an empty report would hide that.
std::string NoFrameIn(const std::filesystem::path& file);

}  // namespace nimbra
