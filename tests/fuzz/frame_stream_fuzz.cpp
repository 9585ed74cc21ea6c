// Arbitrary bytes from the serial line through the frame assembler and the decoder.
#include <cstddef>
#include <cstdint>

#include "link/frame_assembler.h"
#include "link/frame_decoder.h"
#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nimbra;
    FrameQueue frames(8);
    FrameAssembler assembler(frames);
    AcquisitionState state;
    state.SetInitialValues();
    fuzzing::DiscardOutput output;
    FrameDecoder decoder(state, output);
    ByteQueue queue;
    // Hand the bytes over in reads of varying size, as the serial reader would.
    std::size_t offset = 0;
    for (std::size_t read = 1; offset < size; read = read * 3 % 997 + 1) {
        const std::size_t count = std::min(read, size - offset);
        queue.PushAll(std::span(data + offset, count));
        assembler.PumpFrameBytes(queue);
        offset += count;
        while (decoder.DecodeFrame(frames, std::chrono::milliseconds(0))) {
        }
    }
    fuzzing::CheckState(state);
    const std::int32_t declared = assembler.DeclaredLength();
    fuzzing::Require(declared >= 0 && declared <= 0xFFFF, "declared length is a 16-bit number");
    return 0;
}
