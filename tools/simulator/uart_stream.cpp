/*
 * Plays the touch controller in UART mode. Receive turns incoming letters into commands, and an
 * 'r' starts streaming and arms the introduction; after that, each NextFrame call returns one
 * encoded frame, and every frame takes the next sequence number.
 */
#include "tools/simulator/uart_stream.h"

#include <cctype>

#include "link/frame_format.h"
#include "tools/simulator/gesture_script.h"

namespace nimbra::sim {

UartStream::UartStream(const SimulatorOptions& options)
    : shape_{options.columns, options.rows, options.sampleWidth},
      touch3D_(options.touch3D),
      array_(options.columns, options.rows, options.sampleWidth, options.seed, options.noiseAmplitude,
             options.noisyNode),
      options_(options) {}

std::optional<char> UartStream::Receive(std::uint8_t byte) {
    // Non-letters such as line ends are dropped without a result.
    if (!std::isalpha(byte)) return std::nullopt;
    const char letter = static_cast<char>(byte);
    if (letter == 'r') {
        streaming_ = true;
        introductionDue_ = true;
    }
    return letter;
}

std::vector<std::uint8_t> UartStream::NextFrame(std::chrono::nanoseconds scriptTime) {
    // Taken before the branch, so introductions and measurements share one unbroken count.
    const std::uint32_t sequence = nextSequence_++;
    if (introductionDue_) {
        introductionDue_ = false;
        return EncodeFrame(IntroductionPayload(sequence, shape_));
    }
    const std::vector<TouchPoint> touches = FingersAt(options_, scriptTime);
    return EncodeFrame(MeasurementPayload(sequence, shape_, array_.Render(touches), touches, touch3D_));
}

}  // namespace nimbra::sim
