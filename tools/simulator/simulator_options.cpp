/*
 * Checks a simulator configuration against the limits its stream formats set, and chooses which
 * fingers touch the panel at a given moment. OptionsProblem runs its checks in a fixed order and
 * returns the text of the first one that fails, so a caller sees one problem at a time; an empty
 * string means the options passed. FingersAt is asked with the time since the device started and
 * picks no touch, the fixed finger, or the gesture script.
 */
#include "tools/simulator/simulator_options.h"

#include "link/acquisition_state.h"
#include "link/frame_format.h"
#include "link/reply_assembler.h"
#include "tools/simulator/bridge_replies.h"
#include "tools/simulator/gesture_script.h"
#include "tools/simulator/raw_array_model.h"
#include "tools/simulator/uart_frame_payloads.h"

namespace nimbra::sim {

std::string OptionsProblem(const SimulatorOptions& options) {
    if (options.framesPerSecond < 1 || options.framesPerSecond > kMaxFramesPerSecond) {
        return "the frame rate must be 1 to " + std::to_string(kMaxFramesPerSecond) + " frames per second";
    }
    if (options.columns < 1 || options.columns > kMaxArraySide || options.rows < 1 ||
        options.rows > kMaxArraySide) {
        return "columns and rows must each be 1 to " + std::to_string(kMaxArraySide);
    }
    if (options.sampleWidth != 1 && options.sampleWidth != 2) return "the sample width must be 1 or 2 bytes";
    if (options.bytesPerSecond < 0) return "the byte rate must not be negative";
    // A negative amplitude passes here because it selects the sample width's own noise; only
    // values above the width's maximum are refused.
    if (options.noiseAmplitude > MaxNoiseAmplitude(options.sampleWidth)) {
        return "the noise must be at most " + std::to_string(MaxNoiseAmplitude(options.sampleWidth)) +
               " at this sample width";
    }
    if (options.noisyNode) {
        const NoisyNode& node = *options.noisyNode;
        // Rows and columns were already checked to be at least 1, so rows - 1 and columns - 1 in
        // the message are never negative.
        if (node.row < 0 || node.row >= options.rows || node.column < 0 || node.column >= options.columns) {
            return "the noisy node must lie in the array: row 0 to " + std::to_string(options.rows - 1) +
                   ", column 0 to " + std::to_string(options.columns - 1);
        }
        if (node.amplitude < 0 || node.amplitude > MaxNoiseAmplitude(options.sampleWidth)) {
            return "the noisy node's noise must be 0 to " +
                   std::to_string(MaxNoiseAmplitude(options.sampleWidth)) + " at this sample width";
        }
    }
    if (options.fingers == FingerPlay::Fixed &&
        (options.fixedFinger.x < 0 || options.fixedFinger.x >= kPanelWidth || options.fixedFinger.y < 0 ||
         options.fixedFinger.y >= kPanelHeight)) {
        return "the finger must lie on the " + std::to_string(kPanelWidth) + " x " +
               std::to_string(kPanelHeight) + " panel";
    }
    // Both sides are at most 255 by now, so the product is at most 65025.
    const std::size_t cells =
        static_cast<std::size_t>(options.columns) * static_cast<std::size_t>(options.rows);
    if (cells > static_cast<std::size_t>(kRawArrayCells)) {
        return "the array must not have more than " + std::to_string(kRawArrayCells) + " cells";
    }
    // Sized for the script's largest finger count, not the current one, so a frame that fits now
    // still fits when every scripted finger is down.
    if (options.protocol == SimulatorProtocol::Uart &&
        MeasurementPayloadBytes({options.columns, options.rows, options.sampleWidth}, kMaxScriptFingers,
                                options.touch3D) > kMaxPayloadBytes) {
        return "a " + std::to_string(options.columns) + " x " + std::to_string(options.rows) +
               " array does not fit in one frame at this sample width";
    }
    if (options.protocol == SimulatorProtocol::Bridge &&
        ArrayLayoutReplyBytes(cells) > ReplyAssembler::kMaxTextBytes - 1) {
        return "a " + std::to_string(options.columns) + " x " + std::to_string(options.rows) +
               " array does not fit in one bridge reply";
    }
    return {};
}

std::vector<TouchPoint> FingersAt(const SimulatorOptions& options, std::chrono::nanoseconds elapsed) {
    switch (options.fingers) {
        case FingerPlay::None:
            return {};
        case FingerPlay::Fixed:
            // Before fingerLands the fixed finger is absent, which gives an idle stretch; from
            // then on it stays down.
            if (elapsed < options.fingerLands) return {};
            return {options.fixedFinger};
        case FingerPlay::Script:
            // Script breaks out instead of returning, so the gesture script's touches become its
            // result.
            break;
    }
    return GestureScript::TouchesAt(elapsed);
}

}  // namespace nimbra::sim
