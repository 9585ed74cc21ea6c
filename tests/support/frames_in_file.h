#pragma once

#include <cstddef>
#include <filesystem>

#include "link/packet_file_reader.h"

namespace nimbra::testing {

// Complete frames in a packet file; 0 when it cannot be opened.
inline std::size_t FramesIn(const std::filesystem::path& file) {
    PacketFileReader reader;
    if (!reader.Open(file)) return 0;
    std::size_t frames = 0;
    for (auto item = reader.Next(); item.kind != PacketFileReader::ItemKind::End; item = reader.Next())
        if (item.kind == PacketFileReader::ItemKind::Frame) ++frames;
    return frames;
}

}  // namespace nimbra::testing
