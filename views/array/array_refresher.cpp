#include "views/array/array_refresher.h"

#include <chrono>

#include "settings/settings_location.h"

namespace nimbra {

ArrayRefresher::ArrayRefresher(ArraySources sources, ArrayAnalysis::Opening opening)
    : sources_(sources), analysis_(opening) {}

ArrayRefresher::~ArrayRefresher() {
    Stop();
    if (thread_.joinable()) thread_.join();
}

void ArrayRefresher::Start() {
    Stop();
    if (thread_.joinable()) thread_.join();
    const int mode = sources_.protocolMode.load();
    running_ = true;
    {
        std::lock_guard lock(mutex_);
        showNextCycle_ = true;
    }
    thread_ = std::thread([this, readReplies = mode == 1 || mode == 2] { Run(readReplies); });
}

void ArrayRefresher::Stop() {
    {
        std::lock_guard lock(wakeMutex_);
        running_ = false;
    }
    wake_.notify_all();
}

void ArrayRefresher::SetCellOptions(const CellOptions& options) {
    std::lock_guard lock(mutex_);
    options_ = options;
    showNextCycle_ = true;
}

bool ArrayRefresher::TakeSnapshot(ArraySnapshot& snapshot) {
    std::lock_guard lock(mutex_);
    if (!changed_) return false;
    analysis_.CopyTo(snapshot);
    changed_ = false;
    return true;
}

void ArrayRefresher::Run(bool readReplies) {
    while (running_) {
        Cycle(readReplies);
        std::unique_lock lock(wakeMutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(kCyclePauseMs), [this] { return !running_; });
    }
}

void ArrayRefresher::Cycle(bool readReplies) {
    // A cycle over the same input computes the same cells: only new input, or boxes that changed, ask
    // for a repaint.
    if (readReplies) {
        // Read before taking the analysis lock: the settings file and the reply have locks of their own.
        std::string reply = sources_.replies.ReplyText();
        const bool sixteenBit =
            sources_.settings.GetInt(kNimbraSection, kSixteenBitKey, kSixteenBitWhenUnset) != 0;
        const ArrayGeometry geometry =
            sources_.state.Read([](const AcquisitionData& data) { return data.geometry; });
        std::lock_guard lock(mutex_);
        analysis_.ReadReplyFrame(reply, sixteenBit, geometry, sources_.console);
        analysis_.UpdateGrid(options_);
        if (reply != lastReply_ || showNextCycle_ || analysis_.Figures() != cycleFigures_) changed_ = true;
        cycleFigures_ = analysis_.Figures();
        showNextCycle_ = false;
        lastReply_ = std::move(reply);
    } else {
        const std::uint64_t version = sources_.state.Version();
        std::lock_guard lock(mutex_);
        analysis_.ReadRawFrame(sources_.state);
        analysis_.UpdateGrid(options_);
        // A new geometry's text shows for one cycle; the next one's point text must reach the window.
        if (version != lastVersion_ || showNextCycle_ || analysis_.Figures() != cycleFigures_)
            changed_ = true;
        cycleFigures_ = analysis_.Figures();
        showNextCycle_ = false;
        lastVersion_ = version;
    }
    ++cycles_;
}

}  // namespace nimbra
