#include "tools/noise/array_frame_source.h"

namespace nimbra::noise {

ArrayFrameSource::ArrayFrameSource(Yield yield) : yield_(yield), decoder_(state_, output_) {
    state_.SetInitialValues();
}

bool ArrayFrameSource::Open(const std::filesystem::path& path) {
    return reader_.Open(path);
}

const SourceFrame* ArrayFrameSource::Next() {
    using Kind = PacketFileReader::ItemKind;
    for (auto item = reader_.Next(); item.kind != Kind::End; item = reader_.Next()) {
        if (item.kind != Kind::Frame) continue;
        ++frame_.frameNumber;
        if (item.payload.empty()) continue;
        const std::uint64_t blocksBefore = decoder_.Counters().blocksStored;
        const std::uint64_t touchesBefore = decoder_.Counters().touchReports;
        decoder_.DecodePayload(item.payload);
        frame_.carriedArray = decoder_.Counters().blocksStored != blocksBefore;
        frame_.carriedTouch = decoder_.Counters().touchReports != touchesBefore;
        const bool wanted =
            frame_.carriedArray || (yield_ == Yield::ArrayOrTouchFrames && frame_.carriedTouch);
        if (!wanted) continue;
        frame_.geometryGiven = decoder_.Counters().geometryRecords != 0;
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
    return nullptr;
}

}  // namespace nimbra::noise
