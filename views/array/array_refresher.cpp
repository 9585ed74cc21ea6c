#include "views/array/array_refresher.h"

#include "settings/settings_location.h"

namespace nimbra {

namespace {

// News wakes a sleeping thread at once; the bound only matters to a sleep that nothing woke.
constexpr std::chrono::minutes kLongestSleep{1};

}  // namespace

ArrayRefresher::ArrayRefresher(ArraySources sources, ArrayAnalysis::Opening opening,
                               std::function<void()> news)
    : sources_(sources), news_(std::move(news)), analysis_(opening) {}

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
        RequestCycle();
    }
    thread_ = std::thread([this, readReplies = mode == 1 || mode == 2] { Run(readReplies); });
}

void ArrayRefresher::Stop() {
    {
        std::lock_guard lock(wakeMutex_);
        running_ = false;
    }
    wake_.notify_all();
    sources_.state.WakeReaders();
}

void ArrayRefresher::SetCellOptions(const CellOptions& options) {
    {
        std::lock_guard lock(mutex_);
        options_ = options;
        RequestCycle();
    }
    sources_.state.WakeReaders();
}

void ArrayRefresher::RequestCycle() {
    showNextCycle_ = true;
    cycleRequested_ = true;
}

void ArrayRefresher::Announce() {
    sources_.state.WakeReaders();
    if (news_) news_();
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
        const std::uint64_t seenVersion = sources_.state.Version();
        const bool settled = Cycle(readReplies);
        const auto cycleEnd = std::chrono::steady_clock::now();
        if (!readReplies && settled) SleepUntilNews(seenVersion);
        // However soon news comes, cycles keep at least the pause between them.
        Pause(std::chrono::duration_cast<std::chrono::milliseconds>(
            cycleEnd + std::chrono::milliseconds(kCyclePauseMs) - std::chrono::steady_clock::now()));
    }
}

void ArrayRefresher::SleepUntilNews(std::uint64_t seenVersion) {
    ++sleeps_;
    const auto news = [this] { return !running_ || cycleRequested_; };
    while (sources_.state.WaitForChangeOr(seenVersion, kLongestSleep, news) == seenVersion && !news()) {
    }
}

void ArrayRefresher::Pause(std::chrono::milliseconds pause) {
    if (pause <= std::chrono::milliseconds::zero()) return;
    std::unique_lock lock(wakeMutex_);
    wake_.wait_for(lock, pause, [this] { return !running_; });
}

bool ArrayRefresher::Cycle(bool readReplies) {
    // A cycle over the same input computes the same cells: only new input, or boxes that changed, ask
    // for a repaint.
    bool shown = false;
    bool settled = false;
    if (readReplies) {
        // Read before taking the analysis lock: the settings file and the reply have locks of their own.
        // The stamp before the text, so that a reply completing in between is never taken for older.
        const InputClock::time_point replyArrived = sources_.replies.ReplyStamp();
        std::string reply = sources_.replies.ReplyText();
        const bool sixteenBit =
            sources_.settings.GetInt(kNimbraSection, kSixteenBitKey, kSixteenBitWhenUnset) != 0;
        const ArrayGeometry geometry =
            sources_.state.Read([](const AcquisitionData& data) { return data.geometry; });
        std::lock_guard lock(mutex_);
        cycleRequested_ = false;
        analysis_.ReadReplyFrame(reply, sixteenBit, geometry, sources_.console, replyArrived);
        analysis_.UpdateGrid(options_);
        shown = reply != lastReply_ || showNextCycle_ || analysis_.Figures() != cycleFigures_;
        cycleFigures_ = analysis_.Figures();
        showNextCycle_ = false;
        lastReply_ = std::move(reply);
        if (shown) changed_ = true;
    } else {
        const std::uint64_t version = sources_.state.Version();
        std::lock_guard lock(mutex_);
        cycleRequested_ = false;
        analysis_.ReadRawFrame(sources_.state);
        analysis_.UpdateGrid(options_);
        // A new geometry's text shows for one cycle; the next one's point text must reach the window.
        shown = version != lastVersion_ || showNextCycle_ || analysis_.Figures() != cycleFigures_;
        cycleFigures_ = analysis_.Figures();
        showNextCycle_ = false;
        lastVersion_ = version;
        settled = !analysis_.LaidOutByLastRead();
        if (shown) changed_ = true;
    }
    ++cycles_;
    if (shown && news_) news_();
    return settled;
}

}  // namespace nimbra
