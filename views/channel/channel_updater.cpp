/*
 * Drives the channel view's update thread. Run loops over Pass, which copies the raw array's first
 * cells under the shared state's lock and turns them into bars and values with RunChannelPass. It
 * then publishes each bar that differs from what the window was last given, offers the values to
 * the graph feeds and appends a raw file row. Published bars wait in pending_ until the window's
 * thread collects them with TakeBars, both sides under mutex_. The setters change names, options
 * or feeds and call RequestPass, so that an idle thread wakes.
 */
#include "views/channel/channel_updater.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <utility>

#include "settings/settings_location.h"
#include "views/channel/channel_names.h"

namespace nimbra {

namespace {

// Cells a pass can read: 32 channels of two cells.
constexpr int kCellsRead = 2 * kChannelCount;

// A pass that sets no colour leaves the bar's colour as it was.
void Refresh(BarUpdate& target, const BarUpdate& bar) {
    target.refreshed = true;
    target.text = bar.text;
    target.position = bar.position;
    // A bar that sets no colour leaves the target's colour as it was, so a colour set by an
    // earlier pass survives until overwritten.
    if (bar.colourSet) {
        target.colourSet = true;
        target.colour = bar.colour;
    }
}

}  // namespace

ChannelUpdater::ChannelUpdater(ChannelSources sources, std::function<void(News)> news)
    : sources_(sources), news_(std::move(news)) {
    // Each bar reads its key until SetName, so the first pass shows those keys as names.
    for (int channel = 0; channel < kChannelCount; ++channel) names_[channel] = ChannelKey(channel);
}

ChannelUpdater::~ChannelUpdater() {
    Stop();
}

void ChannelUpdater::Start() {
    // Joining any running thread first keeps a second Start from leaving two threads.
    Stop();
    running_ = true;
    thread_ = std::thread([this] { Run(); });
}

void ChannelUpdater::Stop() {
    {
        // running_ changes under wakeMutex_, so Run's wait cannot test it and then go to sleep
        // between the store and the notify, missing the wake-up.
        std::lock_guard lock(wakeMutex_);
        running_ = false;
    }
    wake_.notify_all();
    // The idle sleep waits on the shared state rather than on wake_, so it has to be woken there
    // too.
    sources_.state.WakeReaders();
    if (thread_.joinable()) thread_.join();
}

void ChannelUpdater::SetName(int channel, const std::string& name) {
    if (channel < 0 || channel >= kChannelCount) return;
    std::lock_guard lock(mutex_);
    names_[channel] = name;
    // The window shows the name alone now: the next pass gives the bar its value again.
    published_[channel].refreshed = false;
    RequestPass();
}

void ChannelUpdater::SetShowHex(bool showHex) {
    showHex_.store(showHex);
    RequestPass();
}

void ChannelUpdater::SetDelta(bool delta) {
    delta_.store(delta);
    RequestPass();
}

bool ChannelUpdater::OpenRawFile(const std::filesystem::path& path, std::string& error) {
    const bool opened = rawFile_.Open(path, error);
    RequestPass();
    return opened;
}

void ChannelUpdater::RequestPass() {
    // Set before the wake, so that SleepWhileIdle's predicate sees it when it wakes.
    passRequested_ = true;
    sources_.state.WakeReaders();
}

void ChannelUpdater::SetGraph(int channel, std::shared_ptr<GraphFeed> feed) {
    if (channel < 0 || channel >= kChannelCount) return;
    {
        std::lock_guard lock(mutex_);
        graphs_[channel] = std::move(feed);
    }
    RequestPass();
}

bool ChannelUpdater::TakeBars(std::array<BarUpdate, kChannelCount>& bars,
                              InputClock::time_point* newestInput) {
    std::lock_guard lock(mutex_);
    if (!anyPending_) return false;
    if (newestInput != nullptr) *newestInput = pendingInput_;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        bars[channel] = pending_[channel];
        // Clearing the flags marks the bar as taken; its text stays, but it is shown again only
        // when a later pass refreshes it.
        pending_[channel].refreshed = false;
        pending_[channel].colourSet = false;
    }
    anyPending_ = false;
    return true;
}

void ChannelUpdater::Run() {
    using Clock = std::chrono::steady_clock;
    auto pause = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(kPassPauseMs));
    while (true) {
        // After an idle sleep the pause may reach zero or less, and then the next pass runs at
        // once. For example, a 1 ms sleep leaves 2 ms of pause, and a 50 ms sleep leaves none.
        if (pause > Clock::duration::zero()) {
            std::unique_lock lock(wakeMutex_);
            wake_.wait_for(lock, pause, [this] { return !running_; });
        }
        if (!running_) return;
        // Taken before the pass reads the state, so that a change during the pass ends the sleep after it.
        const std::uint64_t seenVersion = sources_.state.Version();
        // Cleared before the pass, so a request made during the pass stays set and ends the next
        // idle sleep at once.
        passRequested_ = false;
        const bool changed = Pass();
        ++passes_;
        pause = std::chrono::milliseconds(kPassPauseMs);
        // A pass that changed something is followed by another after the plain pause, without
        // going idle.
        if (changed) continue;
        const auto passEnd = Clock::now();
        SleepWhileIdle(seenVersion);
        // However soon news comes, passes keep at least the pause between them.
        pause -= Clock::now() - passEnd;
    }
}

void ChannelUpdater::SleepWhileIdle(std::uint64_t seenVersion) {
    ++idleSleeps_;
    sources_.state.WaitForChangeOr(seenVersion, std::chrono::milliseconds(kLongestIdleMs),
                                   [this] { return !running_ || passRequested_; });
}

// `published_[channel].refreshed` tells whether the window was given the bar at all.
bool ChannelUpdater::Publish(int channel, const BarUpdate& bar) {
    BarUpdate& published = published_[channel];
    // A bar that sets no colour counts as unchanged in colour.
    const bool sameColour = !bar.colourSet || (published.colourSet && published.colour == bar.colour);
    if (published.refreshed && published.text == bar.text && published.position == bar.position && sameColour)
        return false;
    Refresh(published, bar);
    // pending_ takes the same update, so the window's next TakeBars shows it.
    Refresh(pending_[channel], bar);
    return true;
}

bool ChannelUpdater::Pass() {
    const ChannelOptions options{
        .wide = sources_.settings.GetInt(kNimbraSection, kSixteenBitKey, kSixteenBitWhenUnset) != 0,
        .showHex = showHex_.load(),
        .delta = delta_.load()};
    InputClock::time_point input{};
    sources_.state.Read([this, &input](const AcquisitionData& data) {
        // Only the first 64 cells are copied, and the shared state's lock covers just this copy.
        std::copy_n(data.rawArray.begin(), kCellsRead, cells_.begin());
        input = data.newestInput;
    });
    const std::int32_t declaredLength = sources_.declaredLength.Get();

    bool barsNews = false;
    bool graphsNews = false;
    {
        std::lock_guard lock(mutex_);
        RunChannelPass(std::span<const std::int32_t, kRawArrayCells>(cells_), declaredLength, options, names_,
                       result_);
        bool barsChanged = false;
        for (int channel = 0; channel < kChannelCount; ++channel)
            if (result_.bars[channel].refreshed && Publish(channel, result_.bars[channel]))
                barsChanged = true;
        if (barsChanged) {
            anyPending_ = true;
            // Taking the max keeps the newest input across passes whose bars have not been taken
            // yet.
            pendingInput_ = std::max(pendingInput_, input);
            barsNews = true;
        }
        // In delta mode valueCount stops at 16, so channels 16 to 31 feed no graph.
        for (int channel = 0; channel < result_.valueCount; ++channel) {
            GraphFeed* graph = graphs_[channel].get();
            if (graph == nullptr) continue;
            const std::uint64_t shown = graph->Series().Version();
            graph->Offer(result_.values[channel], input);
            // A changed series version means the offer altered the graph's picture.
            if (graph->Series().Version() != shown) graphsNews = true;
        }
    }
    const bool wasOpen = rawFile_.IsOpen();
    rawFile_.AppendRow(
        std::span<const std::int32_t>(result_.values.data(), static_cast<std::size_t>(result_.valueCount)));
    // A failed write closed the file: the window tells the user.
    if (wasOpen && !rawFile_.IsOpen()) barsNews = true;
    if (news_ && barsNews) news_(News::BarsOrFile);
    if (news_ && graphsNews) news_(News::Graphs);
    // An open raw file counts as a change, because each pass writes it a row, so the thread never
    // goes idle while the file is open.
    return barsNews || graphsNews || wasOpen;
}

}  // namespace nimbra
