/*
 * Wraps FrameDecoder with its own AcquisitionState and an output that discards messages, and hands
 * out each frame's content in one reused SourceFrame.
 */
#include "tools/noise/frame_content_decoder.h"

namespace nimbra::noise {

FrameContentDecoder::FrameContentDecoder() : decoder_(state_, output_) {
    state_.SetInitialValues();
}

const SourceFrame* FrameContentDecoder::Decode(std::span<const std::uint8_t> payload) {
    // The count goes up before the empty check, so empty payloads still advance frame numbers.
    ++frame_.frameNumber;
    if (payload.empty()) return nullptr;
    const DecoderCounters& counts = decoder_.Counters();
    const std::uint64_t blocksBefore = counts.blocksStored;
    const std::uint64_t touchesBefore = counts.touchReports;
    decoder_.DecodePayload(payload);
    frame_.carriedArray = counts.blocksStored != blocksBefore;
    frame_.carriedTouch = counts.touchReports != touchesBefore;
    if (!frame_.carriedArray && !frame_.carriedTouch) return nullptr;
    // geometryRecords counts over the whole file, so once any geometry record has been decoded,
    // every later frame has geometryGiven.
    frame_.geometryGiven = counts.geometryRecords != 0;
    state_.Read([&](const AcquisitionData& data) {
        const ArrayGeometry& g = data.geometry;
        frame_.geometry = g;
        frame_.touch = data.currentTouch;
        frame_.cells.clear();
        if (!frame_.carriedArray) return;
        // The decoder stored the block, so the window lies inside the raw array.
        const int first = g.arrayRowOffset * g.arrayColumns + g.arrayColumnOffset;
        for (int row = 0; row < g.arrayWindowRows; ++row) {
            const auto begin = data.rawArray.begin() + first + row * g.arrayColumns;
            frame_.cells.insert(frame_.cells.end(), begin, begin + g.arrayWindowColumns);
        }
    });
    return &frame_;
}

}  // namespace nimbra::noise
