#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/acquisition_state.h"
#include "link/array_frame_tap.h"
#include "tools/noise/baseline_capture.h"
#include "tools/noise/sliding_noise.h"
#include "views/tuning/guided_measurement.h"

namespace nimbra::tuning {

// What the tuning window shows, as its thread last left it: copied to the GUI thread whole.
struct TuningSnapshot {
    // Grows with every change; a snapshot taken again without one is not copied.
    std::uint64_t version = 0;

    std::uint64_t framesTaken = 0;
    // Frames the decoder published while this thread was too far behind to take them.
    std::uint64_t framesDropped = 0;

    // The latest frame: its geometry and its cells, row-major over the window. Unset before the first.
    std::optional<ArrayGeometry> geometry;
    std::vector<std::int32_t> raw;
    // When the latest frame arrived.
    InputClock::time_point rawArrived{};

    // Noise over the sliding window of the last frames, per node. A replay seek or a change of the
    // window's length or of the geometry empties the window.
    std::size_t noiseWindowFrames = 0;  // N
    std::size_t noiseFrames = 0;        // frames the window holds, up to N
    std::uint64_t noiseRestarts = 0;    // by seeks and length changes, not by geometry; a seek counts
                                        // once the window has started again
    std::vector<std::int64_t> noisePeakToPeak;
    std::vector<double> noiseRms;

    noise::BaselineCapture::State baselineState = noise::BaselineCapture::State::None;
    std::size_t baselineFramesTaken = 0;
    std::size_t baselineFramesWanted = 0;
    // Held only: the baseline per node, and the latest frame's delta when it has the baseline's geometry.
    std::vector<double> baseline;
    std::vector<std::int64_t> delta;
    // Why the last baseline or capture was dropped, in the user's words; empty when none was.
    std::string baselineMessage;

    MeasurementProgress measurement;
    std::shared_ptr<const noise::NoiseReport> report;
};

struct TuningModelOptions {
    std::size_t noiseFrames = noise::SlidingNodeNoise::kDefaultWindowFrames;
    // How long the thread waits for a frame before it lets the measurement's time pass without one.
    std::chrono::milliseconds tickWait{50};
    std::size_t tapCapacity = ArrayFrameTap::kDefaultCapacity;
    std::function<GuidedMeasurement::Clock::time_point()> now = [] {
        return GuidedMeasurement::Clock::now();
    };
};

// The tuning window's thread: while running, it sets a frame tap on the shared state and takes every
// array frame, in order, into the sliding noise window, the baseline capture and the guided measurement,
// and keeps the latest frame. The GUI thread gives it commands and takes snapshots; Start, Stop and
// Running belong to one thread, every other member to any.
class TuningModel {
  public:
    explicit TuningModel(AcquisitionState& state, TuningModelOptions options = {});
    ~TuningModel();
    TuningModel(const TuningModel&) = delete;
    TuningModel& operator=(const TuningModel&) = delete;

    void Start();
    // Removes the tap; frames decoded while stopped are not seen.
    void Stop();
    bool Running() const;

    // Empties the noise window and gives it a new length (at least 1).
    void SetNoiseFrames(std::size_t frames);
    std::size_t NoiseFrames() const;
    // The frames before a replay seek and after it are not one stretch: the noise window starts again
    // with the frames decoded after the seek, and the latest frame is the one the state holds (the frame
    // sought, which the decoder did not hand over). The baseline is kept.
    void RestartNoise();
    // The mean of the next frames (at least 1) becomes the baseline.
    void CaptureBaseline(std::size_t frames);

    void StartMeasurement(const MeasurementOptions& options);
    void FingerPlaced();
    void CancelMeasurement();

    // Copies the model into snapshot when it changed since snapshot was taken (or, while a measurement
    // step is timed, its progress); false when nothing changed.
    bool TakeSnapshot(TuningSnapshot& snapshot) const;

  private:
    void Listen(ArrayFrameTap& tap);
    // Frames out of order (around a seek) count for the baseline and the measurement only.
    void Feed(const std::vector<TappedArrayFrame>& frames, bool inOrder);
    void TakeLatestFromState();
    void FillNodes(TuningSnapshot& snapshot) const;
    void RestartNoiseWindow(std::size_t frames);  // under mutex_

    AcquisitionState& state_;
    TuningModelOptions options_;
    std::thread thread_;  // started and joined by Start and Stop only

    mutable std::mutex mutex_;
    std::shared_ptr<ArrayFrameTap> tap_;  // set while running
    bool stopping_ = false;
    std::uint64_t version_ = 1;
    std::uint64_t framesTaken_ = 0;
    std::uint64_t framesDropped_ = 0;
    std::optional<ArrayGeometry> geometry_;
    std::vector<std::int32_t> raw_;
    InputClock::time_point rawArrived_{};
    noise::SlidingNodeNoise noise_;
    std::uint64_t noiseRestarts_ = 0;
    // Set by RestartNoise while the thread runs; the thread starts the window again at its next take,
    // with the frames RestartNoise found waiting.
    bool noiseRestartPending_ = false;
    std::vector<TappedArrayFrame> framesAroundSeek_;
    noise::BaselineCapture baseline_;
    std::string baselineMessage_;
    GuidedMeasurement measurement_;
};

}  // namespace nimbra::tuning
