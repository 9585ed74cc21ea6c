#pragma once

#include <cstdint>
#include <filesystem>

#include "link/packet_file_reader.h"
#include "tools/noise/frame_content_decoder.h"
#include "tools/noise/source_frame.h"

namespace nimbra::noise {

// Walks a packet file through the real payload decoder, one frame at a time, and hands out the frames
// that carried raw-array samples (or, when asked, a touch report too).
class ArrayFrameSource {
  public:
    enum class Yield { ArrayFrames, ArrayOrTouchFrames };

    explicit ArrayFrameSource(Yield yield = Yield::ArrayFrames);

    // False when the file cannot be opened for reading.
    bool Open(const std::filesystem::path& path);
    // The next frame to hand out, or nullptr at the end of the file. Stays valid until the next call.
    const SourceFrame* Next();
    // A read error ended the file early.
    bool ReadFailed() const { return reader_.ReadFailed(); }
    // Every frame read so far, whatever it carried; at the end, all frames of the file.
    std::uint64_t FramesRead() const { return decoder_.FramesCounted(); }

  private:
    Yield yield_;
    PacketFileReader reader_;
    FrameContentDecoder decoder_;
};

}  // namespace nimbra::noise
