#pragma once

#include <cstdint>
#include <span>

#include "link/acquisition_state.h"
#include "link/console_output.h"
#include "link/frame_decoder.h"
#include "tools/noise/source_frame.h"

namespace nimbra::noise {

// Decodes frame payloads one at a time through the real payload decoder and says what each frame
// carried. The decoder's own counts say so: comparing samples would miss a block that repeats the
// previous values.
class FrameContentDecoder {
  public:
    FrameContentDecoder();
    FrameContentDecoder(const FrameContentDecoder&) = delete;
    FrameContentDecoder& operator=(const FrameContentDecoder&) = delete;

    // Decodes the next frame (an empty payload counts as a frame that carried nothing). The frame when
    // it carried raw-array samples or a touch report, else nullptr; it stays valid until the next call.
    const SourceFrame* Decode(std::span<const std::uint8_t> payload);
    // Counts frames that were never seen (dropped on the way), so that later frames keep their numbers.
    void CountUnseen(std::uint64_t frames) { frame_.frameNumber += frames; }
    // Every frame counted so far, whatever it carried.
    std::uint64_t FramesCounted() const { return frame_.frameNumber; }

  private:
    class SilentOutput final : public ConsoleOutput {
      public:
        void Console(std::string_view) override {}
        void Log(std::string_view) override {}
    };

    AcquisitionState state_;
    SilentOutput output_;
    FrameDecoder decoder_;
    SourceFrame frame_;
};

}  // namespace nimbra::noise
