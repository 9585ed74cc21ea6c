#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "link/acquisition_state.h"
#include "link/console_output.h"
#include "link/frame_format.h"
#include "link/frame_queue.h"

namespace nimbra {

// Record types inside a frame payload: type (1 byte), value length (2, big-endian), value.
enum RecordType : std::uint8_t {
    kTouchReport2D = 1,
    kRawArrayBlock = 4,
    kTouchReport3D = 16,
    kDeviceMessage = 64,
    kArrayGeometry = 80,
    kScreenSize = 81,
};

// Device input that did not fit the decoded state and was cut or left out.
struct DecoderCounters {
    std::atomic<std::uint64_t> touchReportsCut{0};   // more than ten points
    std::atomic<std::uint64_t> blocksRejected{0};    // window outside the raw array
    std::atomic<std::uint64_t> recordsTruncated{0};  // value running past the end of the payload
    // What was taken in, so that a reader of recordings can tell which frames carried what.
    std::atomic<std::uint64_t> blocksStored{0};  // raw-array blocks written into the state
    std::atomic<std::uint64_t> touchReports{0};  // touch reports, with or without points
    std::atomic<std::uint64_t> geometryRecords{0};
};

// Walks frame payloads and updates the acquisition state; echoes each frame's configuration text to the
// console and the log. Bytes a record would read beyond the end of its payload read as zero.
class FrameDecoder {
  public:
    FrameDecoder(AcquisitionState& state, ConsoleOutput& output);

    // Decodes at most one frame from the queue, waiting up to wait for one to arrive. Frames with an
    // empty payload count as no frame. True when a frame was decoded.
    bool DecodeFrame(FrameQueue& frames, std::chrono::milliseconds wait = std::chrono::milliseconds(50));

    // `arrived`: when the frame's last byte arrived, which the state keeps as its newest input.
    void DecodePayload(std::span<const std::uint8_t> payload,
                       InputClock::time_point arrived = InputClock::now());

    const DecoderCounters& Counters() const { return counters_; }

  private:
    class Walk;

    AcquisitionState& state_;
    ConsoleOutput& output_;
    std::array<std::uint8_t, kMaxPayloadBytes> payload_{};
    std::string configLine_;  // "config > ", the configuration text and a line break
    std::string messageLine_;
    DecoderCounters counters_;
};

}  // namespace nimbra
