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
    if (bar.colourSet) {
        target.colourSet = true;
        target.colour = bar.colour;
    }
}

}  // namespace

ChannelUpdater::ChannelUpdater(ChannelSources sources, std::function<void(News)> news)
    : sources_(sources), news_(std::move(news)) {
    for (int channel = 0; channel < kChannelCount; ++channel) names_[channel] = ChannelKey(channel);
}

ChannelUpdater::~ChannelUpdater() {
    Stop();
}

void ChannelUpdater::Start() {
    Stop();
    running_ = true;
    thread_ = std::thread([this] { Run(); });
}

void ChannelUpdater::Stop() {
    {
        std::lock_guard lock(wakeMutex_);
        running_ = false;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ChannelUpdater::SetName(int channel, const std::string& name) {
    if (channel < 0 || channel >= kChannelCount) return;
    std::lock_guard lock(mutex_);
    names_[channel] = name;
    // The window shows the name alone now: the next pass gives the bar its value again.
    published_[channel].refreshed = false;
}

void ChannelUpdater::SetGraph(int channel, std::shared_ptr<GraphFeed> feed) {
    if (channel < 0 || channel >= kChannelCount) return;
    std::lock_guard lock(mutex_);
    graphs_[channel] = std::move(feed);
}

bool ChannelUpdater::TakeBars(std::array<BarUpdate, kChannelCount>& bars,
                              InputClock::time_point* newestInput) {
    std::lock_guard lock(mutex_);
    if (!anyPending_) return false;
    if (newestInput != nullptr) *newestInput = pendingInput_;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        bars[channel] = pending_[channel];
        pending_[channel].refreshed = false;
        pending_[channel].colourSet = false;
    }
    anyPending_ = false;
    return true;
}

void ChannelUpdater::Run() {
    while (true) {
        {
            std::unique_lock lock(wakeMutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(kPassPauseMs), [this] { return !running_; });
        }
        if (!running_) return;
        Pass();
        ++passes_;
    }
}

// `published_[channel].refreshed` tells whether the window was given the bar at all.
bool ChannelUpdater::Publish(int channel, const BarUpdate& bar) {
    BarUpdate& published = published_[channel];
    const bool sameColour = !bar.colourSet || (published.colourSet && published.colour == bar.colour);
    if (published.refreshed && published.text == bar.text && published.position == bar.position && sameColour)
        return false;
    Refresh(published, bar);
    Refresh(pending_[channel], bar);
    return true;
}

void ChannelUpdater::Pass() {
    const ChannelOptions options{
        .wide = sources_.settings.GetInt(kNimbraSection, kSixteenBitKey, kSixteenBitWhenUnset) != 0,
        .showHex = showHex_.load(),
        .delta = delta_.load()};
    InputClock::time_point input{};
    sources_.state.Read([this, &input](const AcquisitionData& data) {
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
            pendingInput_ = std::max(pendingInput_, input);
            barsNews = true;
        }
        for (int channel = 0; channel < result_.valueCount; ++channel) {
            GraphFeed* graph = graphs_[channel].get();
            if (graph == nullptr) continue;
            const std::uint64_t shown = graph->Series().Version();
            graph->Offer(result_.values[channel], input);
            if (graph->Series().Version() != shown) graphsNews = true;
        }
    }
    const bool wasOpen = rawFile_.IsOpen();
    rawFile_.AppendRow(
        std::span<const std::int32_t>(result_.values.data(), static_cast<std::size_t>(result_.valueCount)));
    // A failed write closed the file: the window tells the user.
    if (wasOpen && !rawFile_.IsOpen()) barsNews = true;
    if (!news_) return;
    if (barsNews) news_(News::BarsOrFile);
    if (graphsNews) news_(News::Graphs);
}

}  // namespace nimbra
