#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "link/acquisition_state.h"
#include "link/console_output.h"
#include "link/frame_decoder.h"
#include "link/packet_file_reader.h"

namespace nimbra::noise {

// One decoded frame of a recording, as far as array and touch analysis need it.
struct SourceFrame {
    std::uint64_t frameNumber = 0;  // counts every frame of the file, from 1
    bool carriedArray = false;
    bool carriedTouch = false;
    ArrayGeometry geometry;
    // The recording has said its geometry by this frame. Samples before that (a recording that began
    // while a device streamed) were read with the decoder's assumed geometry, which may be wrong.
    bool geometryGiven = false;
    // The window's samples, row by row (window rows × window columns); empty unless carriedArray.
    std::vector<std::int32_t> cells;
    TouchReport touch;  // set when carriedTouch
};

// Walks a packet file through the real payload decoder, one frame at a time, and hands out the frames
// that carried raw-array samples (or, when asked, a touch report too). The decoder's own counts say
// what a frame carried: comparing samples would miss a block that repeats the previous values.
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
    std::uint64_t FramesRead() const { return frame_.frameNumber; }

  private:
    class SilentOutput final : public ConsoleOutput {
      public:
        void Console(std::string_view) override {}
        void Log(std::string_view) override {}
    };

    Yield yield_;
    PacketFileReader reader_;
    AcquisitionState state_;
    SilentOutput output_;
    FrameDecoder decoder_;
    SourceFrame frame_;
};

}  // namespace nimbra::noise
