/*
 * Pulls items from the packet file reader, passes over any that are not frames, and decodes each
 * frame with one decoder kept across calls. Next returns the first decoded frame that qualifies
 * under yield_, or nullptr once the reader reaches its end.
 */
#include "tools/noise/array_frame_source.h"

namespace nimbra::noise {

ArrayFrameSource::ArrayFrameSource(Yield yield) : yield_(yield) {}

bool ArrayFrameSource::Open(const std::filesystem::path& path) {
    return reader_.Open(path);
}

const SourceFrame* ArrayFrameSource::Next() {
    using Kind = PacketFileReader::ItemKind;
    for (auto item = reader_.Next(); item.kind != Kind::End; item = reader_.Next()) {
        if (item.kind != Kind::Frame) continue;
        const SourceFrame* frame = decoder_.Decode(item.payload);
        if (frame && (frame->carriedArray || yield_ == Yield::ArrayOrTouchFrames)) return frame;
    }
    return nullptr;
}

}  // namespace nimbra::noise
