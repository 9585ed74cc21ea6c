#pragma once

#include <cstdint>
#include <vector>

#include "link/acquisition_state.h"

namespace nimbra::noise {

// One decoded frame of a recording or a run, as far as array and touch analysis need it.
struct SourceFrame {
    std::uint64_t frameNumber = 0;  // counts every frame of the file or run, from 1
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

}  // namespace nimbra::noise
