#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "link/acquisition_state.h"
#include "tools/noise/node_noise.h"
#include "tools/noise/noise_report.h"

namespace nimbra::tuning {

// The steps of a noise measurement made in the tuning window, as `nimbra-cli noise --port … --touch-live`
// makes it: the idle panel, then the panel under a finger, then the report.
enum class MeasurementStep {
    Ready,         // nothing asked yet, or the last measurement was cancelled
    HandsOff,      // taking the idle frames
    PlaceFinger,   // idle frames taken; waiting for the user to put a finger on and say so
    TouchAndHold,  // taking the touched frames
    Report,        // done: Report() is set
    Failed,        // ended without a report: Progress().problem says why
};

struct MeasurementOptions {
    std::chrono::milliseconds handsOff{std::chrono::seconds(10)};
    std::chrono::milliseconds touchAndHold{std::chrono::seconds(10)};
    // Without a touch the report has noise only, as `nimbra-cli noise` without --touch.
    bool withTouch = true;
};

// What the window shows of a measurement; copied to the GUI thread.
struct MeasurementProgress {
    MeasurementStep step = MeasurementStep::Ready;
    double stepFraction = 0;  // 0 … 1 of the present step's time
    std::uint64_t idleFrames = 0;
    std::uint64_t touchedFrames = 0;
    std::string instruction;  // what the user is to do now, e.g. "Hands off the panel: 4 s left"
    std::string problem;      // why it failed, in the user's words; empty unless Failed
};

// The figures the window sums a report up with, as medians and worst values over the nodes.
struct MeasurementSummary {
    std::uint64_t idleFrames = 0;
    double medianNoisePp = 0;
    std::int64_t worstNoisePp = 0;
    double medianNoiseRms = 0;
    double worstNoiseRms = 0;
    // Only with touched frames; the signal and SNR figures only when a node is under the finger. The
    // worst signal and SNR are the smallest; an SNR may be infinite (no noise).
    std::optional<std::uint64_t> touchedFrames;
    std::size_t nodesUnderFinger = 0;
    std::optional<double> medianSignal;
    std::optional<double> worstSignal;
    std::optional<double> medianSnr;
    std::optional<double> worstSnr;
};

MeasurementSummary SummaryOf(const noise::NoiseReport& report);

// The measurement's steps, fed with every array frame in order and with the time; no Qt, no thread of
// its own (the tuning window's thread drives it). A step that takes frames ends when its time is up;
// one in which no frame arrived, or whose frames changed geometry, fails with a message. The report is
// BuildNoiseReport's, so figures, CSV and PNG are those of the command line.
class GuidedMeasurement {
  public:
    using Clock = std::chrono::steady_clock;

    // Starts a new measurement, dropping one under way or its report.
    void Start(const MeasurementOptions& options, Clock::time_point now);
    // The user has put a finger on the panel and holds it: the touched frames start. Only in PlaceFinger.
    void FingerPlaced(Clock::time_point now);
    // Back to Ready, dropping what was taken.
    void Cancel();

    // cells holds the window row by row (window rows × window columns).
    void Add(const ArrayGeometry& geometry, std::span<const std::int32_t> cells, Clock::time_point now);
    // Time passing without frames still ends a step.
    void Tick(Clock::time_point now);

    MeasurementProgress Progress(Clock::time_point now) const;
    MeasurementStep Step() const { return step_; }
    // Set in Report; shared so the window's copy costs nothing per paint.
    std::shared_ptr<const noise::NoiseReport> Report() const { return report_; }

  private:
    void Finish();
    void Fail(std::string problem);
    void FailWithoutFrames(std::chrono::milliseconds stepTime);

    MeasurementOptions options_;
    MeasurementStep step_ = MeasurementStep::Ready;
    Clock::time_point stepStart_{};
    std::optional<noise::NodeNoise> idle_;
    std::optional<noise::NodeNoise> touched_;
    std::shared_ptr<const noise::NoiseReport> report_;
    std::string problem_;
};

}  // namespace nimbra::tuning
