/*
 * Runs a listener thread that takes array frames from a tap set on the shared acquisition state
 * and feeds them, under one mutex, into the sliding noise window, the baseline capture and the
 * guided measurement, keeping the latest frame. Commands from the GUI thread change the same state
 * under that mutex and raise version_, which TakeSnapshot compares so it copies only after a
 * change. Start installs the tap and starts the thread, Stop removes it and joins, and the
 * destructor calls Stop. A replay seek is handled in two halves: RestartNoise drains the waiting
 * frames and sets a flag, and the thread's next pass restarts the window and reloads the latest
 * frame from the state.
 */
#include "views/tuning/tuning_model.h"

#include <iterator>
#include <stdexcept>

#include "tools/noise/node_noise.h"

namespace nimbra::tuning {

namespace {

// Steps whose progress moves with the clock alone, so TakeSnapshot refreshes them even when
// version_ has not changed.
bool Timed(MeasurementStep step) {
    return step == MeasurementStep::HandsOff || step == MeasurementStep::TouchAndHold;
}

}  // namespace

// noise_ is built from options_.noiseFrames, which works because options_ is declared before
// noise_ and so is initialised first.
TuningModel::TuningModel(AcquisitionState& state, TuningModelOptions options)
    : state_(state), options_(std::move(options)), noise_(options_.noiseFrames) {}

TuningModel::~TuningModel() {
    Stop();
}

void TuningModel::Start() {
    // A second Start while running does nothing; the tap and tap_ are one shared object, which
    // Stop and RestartNoise reach through tap_.
    if (thread_.joinable()) return;
    auto tap = std::make_shared<ArrayFrameTap>(options_.tapCapacity);
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
        tap_ = tap;
    }
    // The tap is on the state before the thread starts, so frames decoded from here on wait in it
    // until Listen takes them.
    state_.SetArrayFrameTap(tap);
    thread_ = std::thread([this, tap] { Listen(*tap); });
}

void TuningModel::Stop() {
    if (!thread_.joinable()) return;
    // Taking the tap off the state first stops new frames reaching it; moving tap_ out leaves it
    // null, which RestartNoise reads as not running.
    state_.SetArrayFrameTap(nullptr);
    std::shared_ptr<ArrayFrameTap> tap;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tap = std::move(tap_);
    }
    // Woken only after stopping_ is set, so whenever Take returns, the thread's check sees the
    // flag and returns before join.
    tap->Wake();
    thread_.join();
}

bool TuningModel::Running() const {
    return thread_.joinable();
}

void TuningModel::Listen(ArrayFrameTap& tap) {
    std::vector<TappedArrayFrame> frames;
    while (true) {
        {
            std::lock_guard lock(mutex_);
            // Checked before waiting so a Stop that came during the last pass does not cost
            // another wait of tickWait.
            if (stopping_) return;
        }
        // Taken without the lock, so commands and snapshots from the GUI thread are not held up
        // for the whole wait; the return counts frames the tap could not hold.
        const std::uint64_t dropped = tap.Take(frames, options_.tickWait);
        std::lock_guard lock(mutex_);
        // Checked again because Stop may have run while Take waited.
        if (stopping_) return;
        const MeasurementStep stepBefore = measurement_.Step();
        // Around a seek every frame goes in with inOrder false: they count for the baseline and
        // measurement but neither enter the noise window nor become the latest frame; the window
        // then restarts at its current length and the latest frame comes from the state.
        if (noiseRestartPending_) {
            // Taken after a seek was announced, these frames may be from before it as well as after.
            Feed(frames, false);
            Feed(framesAroundSeek_, false);
            framesAroundSeek_.clear();
            noiseRestartPending_ = false;
            RestartNoiseWindow(noise_.WindowFrames());
            TakeLatestFromState();
        } else {
            Feed(frames, true);
        }
        // Ticked on every pass, frames or not, so a timed step can end after tickWait without any
        // frame.
        measurement_.Tick(options_.now());
        framesDropped_ += dropped;
        // version_ moves only on new frames, drops or a change of step, so an idle pass leaves the
        // GUI's snapshot as it is.
        if (!frames.empty() || dropped != 0 || measurement_.Step() != stepBefore) ++version_;
    }
}

void TuningModel::Feed(const std::vector<TappedArrayFrame>& frames, bool inOrder) {
    if (frames.empty()) return;
    const auto now = options_.now();
    for (const TappedArrayFrame& frame : frames) {
        // Counts every frame, out-of-order ones included.
        ++framesTaken_;
        if (inOrder) noise_.Add(frame.geometry, frame.cells);
        // A reason returned by the capture replaces any earlier message; no reason leaves it as it
        // was.
        if (std::optional<std::string> dropped = baseline_.Add(frame.geometry, frame.cells))
            baselineMessage_ = std::move(*dropped);
        measurement_.Add(frame.geometry, frame.cells, now);
    }
    if (!inOrder) return;
    // Only the last frame of the batch becomes the latest frame.
    geometry_ = frames.back().geometry;
    raw_.assign(frames.back().cells.begin(), frames.back().cells.end());
    rawArrived_ = frames.back().arrived;
}

void TuningModel::TakeLatestFromState() {
    // The state holds the frame sought (or a later one): taken through a tap of its own, as the decoder
    // would have handed it over.
    ArrayFrameTap latest(1);
    // Publishing the state's data into a one-frame tap turns it into a TappedArrayFrame exactly as
    // the decoder's frames are; a zero wait reads it back at once, and an empty take keeps the
    // previous latest frame.
    state_.Read([&latest](const AcquisitionData& data) { latest.Publish(data); });
    std::vector<TappedArrayFrame> frames;
    latest.Take(frames, std::chrono::milliseconds(0));
    if (frames.empty()) return;
    geometry_ = frames.front().geometry;
    raw_ = std::move(frames.front().cells);
    rawArrived_ = frames.front().arrived;
}

void TuningModel::SetNoiseFrames(std::size_t frames) {
    // Thrown before locking, so a zero length changes nothing.
    if (frames == 0) throw std::invalid_argument("the noise window needs at least one frame");
    std::lock_guard lock(mutex_);
    RestartNoiseWindow(frames);
}

std::size_t TuningModel::NoiseFrames() const {
    std::lock_guard lock(mutex_);
    return noise_.WindowFrames();
}

void TuningModel::RestartNoise() {
    std::shared_ptr<ArrayFrameTap> tap;
    {
        std::lock_guard lock(mutex_);
        // No tap means no thread to hand the restart to, so it is done here at once.
        if (!tap_) {
            RestartNoiseWindow(noise_.WindowFrames());
            TakeLatestFromState();
            return;
        }
        // The frames waiting now were decoded before the seek; those the thread holds are kept out of
        // the window by the flag. Drained here, none of them can reach the new window afterwards.
        std::vector<TappedArrayFrame> waiting;
        framesDropped_ += tap_->Take(waiting, std::chrono::milliseconds(0));
        std::move(waiting.begin(), waiting.end(), std::back_inserter(framesAroundSeek_));
        // The thread sees this flag at its next pass after Take, under the same lock.
        noiseRestartPending_ = true;
        tap = tap_;
    }
    tap->Wake();
}

void TuningModel::RestartNoiseWindow(std::size_t frames) {
    // A new object empties the window; noiseRestarts_ counts seeks and length changes alike.
    noise_ = noise::SlidingNodeNoise(frames);
    ++noiseRestarts_;
    ++version_;
}

void TuningModel::CaptureBaseline(std::size_t frames) {
    std::lock_guard lock(mutex_);
    baseline_.Start(frames);
    // Cleared because a new capture begins; a later drop sets it again.
    baselineMessage_.clear();
    ++version_;
}

void TuningModel::StartMeasurement(const MeasurementOptions& options) {
    std::lock_guard lock(mutex_);
    measurement_.Start(options, options_.now());
    ++version_;
}

void TuningModel::FingerPlaced() {
    std::lock_guard lock(mutex_);
    measurement_.FingerPlaced(options_.now());
    ++version_;
}

void TuningModel::CancelMeasurement() {
    std::lock_guard lock(mutex_);
    measurement_.Cancel();
    ++version_;
}

bool TuningModel::TakeSnapshot(TuningSnapshot& snapshot) const {
    std::lock_guard lock(mutex_);
    if (snapshot.version == version_) {
        // Unchanged and not timed: nothing to copy. Unchanged but timed: only the progress is
        // refreshed, the rest of the snapshot is left as it was.
        if (!Timed(measurement_.Step())) return false;
        snapshot.measurement = measurement_.Progress(options_.now());
        return true;
    }
    snapshot.version = version_;
    snapshot.framesTaken = framesTaken_;
    snapshot.framesDropped = framesDropped_;
    snapshot.geometry = geometry_;
    snapshot.raw = raw_;
    snapshot.rawArrived = rawArrived_;
    snapshot.noiseWindowFrames = noise_.WindowFrames();
    snapshot.noiseFrames = noise_.Frames();
    snapshot.noiseRestarts = noiseRestarts_;
    snapshot.baselineState = baseline_.Current();
    snapshot.baselineFramesTaken = baseline_.FramesTaken();
    snapshot.baselineFramesWanted = baseline_.FramesWanted();
    snapshot.baselineMessage = baselineMessage_;
    snapshot.measurement = measurement_.Progress(options_.now());
    snapshot.report = measurement_.Report();
    FillNodes(snapshot);
    return true;
}

void TuningModel::FillNodes(TuningSnapshot& snapshot) const {
    // The noise vectors stay empty while the window holds no frame.
    snapshot.noisePeakToPeak.clear();
    snapshot.noiseRms.clear();
    if (noise_.Frames() > 0) {
        for (std::size_t node = 0; node < noise_.Nodes(); ++node) {
            snapshot.noisePeakToPeak.push_back(noise_.PeakToPeak(node));
            snapshot.noiseRms.push_back(noise_.Rms(node));
        }
    }
    snapshot.baseline.clear();
    snapshot.delta.clear();
    const std::size_t baselineNodes = baseline_.Nodes();
    for (std::size_t node = 0; node < baselineNodes; ++node)
        snapshot.baseline.push_back(baseline_.Baseline(node));
    // Delta needs a baseline with as many nodes as the latest frame and the same geometry;
    // otherwise it stays empty, which Unavailable reports as no frame since the baseline.
    if (baselineNodes > 0 && baselineNodes == raw_.size() && geometry_ && baseline_.Geometry() &&
        noise::SameGeometry(*geometry_, *baseline_.Geometry())) {
        for (std::size_t node = 0; node < baselineNodes; ++node)
            snapshot.delta.push_back(baseline_.Delta(node, raw_[node]));
    }
}

}  // namespace nimbra::tuning
