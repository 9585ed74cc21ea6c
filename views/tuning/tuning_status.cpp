/*
 * Builds the one-line status text of the tuning window from a snapshot, led by a note when an I2C
 * mode is active, e.g. "120 frames | noise over 40 of 50 frames | 0 dropped | baseline of 32
 * frames". The baseline part appears only while a baseline is held.
 */
#include "views/tuning/tuning_status.h"

namespace nimbra::tuning {

std::string StatusLine(const TuningSnapshot& snapshot, bool bridgeMode) {
    std::string line;
    if (bridgeMode)
        line =
            "The I2C modes decode no array frames: the tuning window reads the UART stream or a recording. "
            "| ";
    line += std::to_string(snapshot.framesTaken) + " frames | noise over " +
            std::to_string(snapshot.noiseFrames) + " of " + std::to_string(snapshot.noiseWindowFrames) +
            " frames | " + std::to_string(snapshot.framesDropped) + " dropped";
    if (snapshot.framesDropped > 0) line += " (the window fell behind the stream)";
    if (snapshot.baselineState == noise::BaselineCapture::State::Held)
        line += " | baseline of " + std::to_string(snapshot.baselineFramesTaken) + " frames";
    return line;
}

}  // namespace nimbra::tuning
