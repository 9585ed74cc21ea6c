// Arbitrary packet files through the reader and the decoder, as playback and the decode command use them;
// the same bytes as the time index of a recording as long as they are.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "link/frame_decoder.h"
#include "link/frame_format.h"
#include "link/packet_file_reader.h"
#include "link/recording_index.h"
#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nimbra;
    // Empty input stops here, before fmemopen is asked for a zero-length stream.
    if (size == 0) return 0;
    // fmemopen takes a non-const buffer; opening it with "rb" only reads it.
    std::FILE* stream = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (stream == nullptr) return 0;
    PacketFileReader reader;
    reader.Open(stream);
    AcquisitionState state;
    fuzzing::DiscardOutput output;
    FrameDecoder decoder(state, output);
    std::size_t consumed = 0;
    using Kind = PacketFileReader::ItemKind;
    for (auto item = reader.Next(); item.kind != Kind::End; item = reader.Next()) {
        if (item.kind == Kind::Frame) {
            fuzzing::Require(item.payload.size() <= kMaxPayloadBytes, "payload within the largest frame");
            // Tracks how many input bytes the items account for: a frame counts its payload plus
            // the fixed frame overhead, and every other item counts one byte.
            consumed += item.payload.size() + kFrameOverheadBytes;
            decoder.DecodePayload(item.payload);
        } else {
            consumed += 1;
        }
        // The count may pass the input by at most one largest frame.
        fuzzing::Require(consumed <= size + kMaxFrameBytes, "reader does not invent bytes");
    }
    fuzzing::CheckState(state);

    // The same bytes are parsed again as the index of a recording of the same length.
    const RecordingIndex index = ParseRecordingIndex({data, size}, size, "fuzz.idx");
    fuzzing::Require(
        index.entries.empty() ||
            kRecordingIndexHeaderBytes + index.entries.size() * kRecordingIndexEntryBytes <= size,
        "index entries come from its bytes");
    // Offsets must lie inside the recording and rise strictly, so no two entries share one.
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
        fuzzing::Require(index.entries[i].offset < size, "index offsets within the recording");
        fuzzing::Require(i == 0 || index.entries[i].offset > index.entries[i - 1].offset,
                         "index offsets rise");
    }
    return 0;
}
