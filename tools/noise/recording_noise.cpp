/*
 * Reads a recording frame by frame into a NodeNoise, then checks the gathered counts to name the
 * first reason nothing can be measured. The checks run from a failed read down to frames all
 * passed over by --skip, so the message names the most specific cause. DescribeGeometry renders a
 * geometry for messages about recordings that do not match.
 */
#include "tools/noise/recording_noise.h"

#include <cerrno>
#include <cstring>

#include "tools/noise/array_frame_source.h"

namespace nimbra::noise {

std::optional<std::string> GatherRecording(const std::string& file, const char* name, NodeNoise& statistics) {
    ArrayFrameSource source;
    if (!source.Open(file))
        return "cannot open " + std::string(name) + " recording '" + file + "': " + std::strerror(errno);
    // Frames without geometry are only counted; frames with it are added and marked touched when
    // the device reported any touch point.
    while (const SourceFrame* frame = source.Next()) {
        if (frame->geometryGiven)
            statistics.Add(frame->geometry, frame->cells, frame->touch.numPoints > 0);
        else
            statistics.AddWithoutGeometry();
    }
    // Checked before the counts, so a truncated read is not reported as an empty recording.
    if (source.ReadFailed()) return "reading '" + file + "' failed part way";
    if (source.FramesRead() == 0) return NoFrameIn(file);
    if (statistics.FramesSeen() == 0 && statistics.FramesBeforeGeometry() != 0)
        return "the array frames of '" + file +
               "' never say the array's geometry: the recording began after the device's first frame";
    if (statistics.FramesSeen() == 0) return "no frames with array samples in '" + file + "'";
    // With 5 frames skipped and the remaining 40 all touched, the message ends "in all 40 array
    // frames after the 5 skipped, and --skip-touched leaves those out".
    if (statistics.FramesUsed() == 0 && statistics.FramesTouchedLeftOut() != 0) {
        std::string reason = "no frames of '" + file + "' left to use: the device reported a finger on the " +
                             "panel in all " + std::to_string(statistics.FramesTouchedLeftOut()) +
                             " array frames";
        if (statistics.FramesSkipped() != 0)
            reason += " after the " + std::to_string(statistics.FramesSkipped()) + " skipped";
        return reason + ", and --skip-touched leaves those out";
    }
    if (statistics.FramesUsed() == 0)
        return "no frames of '" + file + "' left to use: --skip passes all " +
               std::to_string(statistics.FramesSeen()) + " array frames";
    return std::nullopt;
}

// A 2-byte sample with a 30 × 20 window at the origin of a 30 × 20 array gives "16-bit, window 30
// × 20 at column 0, row 0 of 30 × 20".
std::string DescribeGeometry(const ArrayGeometry& g) {
    return std::to_string(g.arraySampleWidth * 8) + "-bit, window " + std::to_string(g.arrayWindowColumns) +
           " × " + std::to_string(g.arrayWindowRows) + " at column " + std::to_string(g.arrayColumnOffset) +
           ", row " + std::to_string(g.arrayRowOffset) + " of " + std::to_string(g.arrayColumns) + " × " +
           std::to_string(g.arrayRows);
}

}  // namespace nimbra::noise
