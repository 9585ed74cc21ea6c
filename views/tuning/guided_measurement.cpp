/*
 * Runs a timed noise measurement as a state machine. Start opens the HandsOff step with an idle
 * NodeNoise accumulator. Tick ends the timed steps by the clock, FingerPlaced moves from
 * PlaceFinger to TouchAndHold with a second accumulator, and Add feeds each array frame to
 * whichever accumulator the current step owns. Finish builds the shared NoiseReport from both
 * accumulators, Fail records a message, and Cancel drops everything. Progress turns the state into
 * the instruction and fraction the window shows.
 */
#include "views/tuning/guided_measurement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/noise/noise_text.h"
#include "tools/noise/recording_noise.h"

namespace nimbra::tuning {

namespace {

using Seconds = std::chrono::duration<double>;

// %g prints the shortest form: 10000 ms gives "10 s" and 2500 ms gives "2.5 s".
std::string SecondsText(std::chrono::milliseconds duration) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", Seconds(duration).count());
    return text;
}

// Whole seconds still to go, rounded up, so the count reaches 0 only as the step ends.
long long SecondsLeft(std::chrono::milliseconds duration, GuidedMeasurement::Clock::duration elapsed) {
    // For example, 10 s with 6.2 s elapsed leaves 3.8, which is shown as 4. Past the end, the
    // negative remainder is held at 0.
    const double left = Seconds(duration).count() - Seconds(elapsed).count();
    return std::max(0LL, static_cast<long long>(std::ceil(left)));
}

// Negative window sides count as 0, so such a geometry expects an empty frame.
std::size_t WindowCells(const ArrayGeometry& geometry) {
    return static_cast<std::size_t>(std::max(0, geometry.arrayWindowRows)) *
           static_cast<std::size_t>(std::max(0, geometry.arrayWindowColumns));
}

}  // namespace

// Every node contributes noise figures. Only nodes under the finger contribute a signal, and only
// those that have an SNR contribute one.
MeasurementSummary SummaryOf(const noise::NoiseReport& report) {
    MeasurementSummary summary;
    summary.idleFrames = report.idle.used;
    std::vector<double> noisePp;
    std::vector<double> noiseRms;
    std::vector<double> signal;
    std::vector<double> snr;
    for (const noise::NodeFigures& node : report.nodes) {
        noisePp.push_back(static_cast<double>(node.noisePp));
        noiseRms.push_back(node.noiseRms);
        // The worst noise is the largest.
        summary.worstNoisePp = std::max(summary.worstNoisePp, node.noisePp);
        summary.worstNoiseRms = std::max(summary.worstNoiseRms, node.noiseRms);
        if (!node.underFinger) continue;
        signal.push_back(node.signal);
        if (node.snr) snr.push_back(*node.snr);
    }
    summary.medianNoisePp = noise::Median(noisePp);
    summary.medianNoiseRms = noise::Median(noiseRms);
    // Without touched frames, every touch field stays unset.
    if (!report.touched) return summary;
    summary.touchedFrames = report.touched->used;
    summary.nodesUnderFinger = signal.size();
    if (!signal.empty()) {
        summary.medianSignal = noise::Median(signal);
        // The worst signal is the smallest, as is the worst SNR below; each median is set together
        // with its worst value.
        summary.worstSignal = *std::ranges::min_element(signal);
    }
    if (!snr.empty()) {
        summary.medianSnr = noise::Median(snr);
        summary.worstSnr = *std::ranges::min_element(snr);
    }
    return summary;
}

void GuidedMeasurement::Start(const MeasurementOptions& options, Clock::time_point now) {
    // Cancel first clears the earlier accumulators, report and problem, so nothing from a previous
    // run carries over.
    Cancel();
    options_ = options;
    step_ = MeasurementStep::HandsOff;
    stepStart_ = now;
    // idle_ is created only here. Add and Tick dereference it in the measuring steps, which are
    // reachable only through Start.
    idle_.emplace();
}

void GuidedMeasurement::FingerPlaced(Clock::time_point now) {
    // A call in any other step is ignored; for example, a second press after the touch has
    // started.
    if (step_ != MeasurementStep::PlaceFinger) return;
    step_ = MeasurementStep::TouchAndHold;
    stepStart_ = now;
    touched_.emplace();
}

void GuidedMeasurement::Cancel() {
    step_ = MeasurementStep::Ready;
    idle_.reset();
    touched_.reset();
    report_.reset();
    problem_.clear();
}

void GuidedMeasurement::Add(const ArrayGeometry& geometry, std::span<const std::int32_t> cells,
                            Clock::time_point now) {
    // A frame that arrives once the step's time is up belongs to the next step, if to any.
    Tick(now);
    if (step_ != MeasurementStep::HandsOff && step_ != MeasurementStep::PlaceFinger &&
        step_ != MeasurementStep::TouchAndHold)
        return;
    // A frame whose cell count does not match the window is dropped without a message.
    if (cells.size() != WindowCells(geometry)) return;
    // The idle accumulator's geometry is checked against every later frame, touched frames
    // included.
    const std::optional<ArrayGeometry>& measured = idle_->Geometry();
    if (measured && !noise::SameGeometry(*measured, geometry)) {
        Fail("The array's geometry changed during the measurement (from " +
             noise::DescribeGeometry(*measured) + " to " + noise::DescribeGeometry(geometry) +
             "): press Start to measure again");
        return;
    }
    // Frames that arrive during PlaceFinger go through the geometry check but are not stored.
    if (step_ == MeasurementStep::HandsOff) idle_->Add(geometry, cells);
    if (step_ == MeasurementStep::TouchAndHold) touched_->Add(geometry, cells);
}

void GuidedMeasurement::Tick(Clock::time_point now) {
    // Only HandsOff and TouchAndHold are timed; PlaceFinger waits for FingerPlaced.
    if (step_ == MeasurementStep::HandsOff && now - stepStart_ >= options_.handsOff) {
        if (idle_->FramesUsed() == 0) return FailWithoutFrames(options_.handsOff);
        // A measurement without touch ends straight after the idle frames.
        if (!options_.withTouch) return Finish();
        step_ = MeasurementStep::PlaceFinger;
        stepStart_ = now;
    } else if (step_ == MeasurementStep::TouchAndHold && now - stepStart_ >= options_.touchAndHold) {
        if (touched_->FramesUsed() == 0) return FailWithoutFrames(options_.touchAndHold);
        Finish();
    }
}

MeasurementProgress GuidedMeasurement::Progress(Clock::time_point now) const {
    MeasurementProgress progress;
    progress.step = step_;
    if (idle_) progress.idleFrames = idle_->FramesUsed();
    if (touched_) progress.touchedFrames = touched_->FramesUsed();
    const auto elapsed = now - stepStart_;
    // A timed step's share of its time gone and its instruction with the whole seconds left.
    const auto timed = [&](std::chrono::milliseconds duration, const char* instruction) {
        const double gone = Seconds(now - stepStart_).count();
        progress.stepFraction =
            duration.count() <= 0 ? 1.0 : std::clamp(gone / Seconds(duration).count(), 0.0, 1.0);
        progress.instruction =
            instruction + std::to_string(SecondsLeft(duration, now - stepStart_)) + " s left";
    };
    switch (step_) {
        case MeasurementStep::Ready:
            progress.instruction = "Press Start to measure the noise of every node";
            break;
        case MeasurementStep::HandsOff:
            timed(options_.handsOff, "Hands off the panel: ");
            break;
        case MeasurementStep::PlaceFinger:
            progress.instruction = "Put a finger on the panel, hold it still and press Finger is on";
            break;
        case MeasurementStep::TouchAndHold:
            timed(options_.touchAndHold, "Keep the finger still: ");
            break;
        case MeasurementStep::Report:
            progress.stepFraction = 1;
            progress.instruction = "Done: " + std::to_string(progress.idleFrames) + " idle frames";
            // The touched count is shown only when the measurement had a touch step.
            if (touched_)
                progress.instruction += " and " + std::to_string(progress.touchedFrames) + " touched frames";
            progress.instruction += " measured";
            break;
        case MeasurementStep::Failed:
            progress.instruction = "Press Start to measure again";
            progress.problem = problem_;
            break;
    }
    return progress;
}

void GuidedMeasurement::Finish() {
    // touched_ is passed as null when there was no touch step, which gives a noise-only report.
    report_ = std::make_shared<const noise::NoiseReport>(
        noise::BuildNoiseReport(*idle_, touched_ ? &*touched_ : nullptr));
    step_ = MeasurementStep::Report;
}

void GuidedMeasurement::Fail(std::string problem) {
    problem_ = std::move(problem);
    step_ = MeasurementStep::Failed;
}

void GuidedMeasurement::FailWithoutFrames(std::chrono::milliseconds stepTime) {
    Fail("No array frame arrived in " + SecondsText(stepTime) +
         ": is the run started, in UART mode, or a recording playing?");
}

}  // namespace nimbra::tuning
