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

}  // namespace

ChannelUpdater::ChannelUpdater(ChannelSources sources) : sources_(sources) {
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
}

void ChannelUpdater::SetGraph(int channel, std::shared_ptr<GraphFeed> feed) {
    if (channel < 0 || channel >= kChannelCount) return;
    std::lock_guard lock(mutex_);
    graphs_[channel] = std::move(feed);
}

bool ChannelUpdater::TakeBars(std::array<BarUpdate, kChannelCount>& bars) {
    std::lock_guard lock(mutex_);
    if (!anyPending_) return false;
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

void ChannelUpdater::Pass() {
    const ChannelOptions options{
        .wide = sources_.settings.GetInt(kNimbraSection, kSixteenBitKey, kSixteenBitWhenUnset) != 0,
        .showHex = showHex_.load(),
        .delta = delta_.load()};
    sources_.state.Read([this](const AcquisitionData& data) {
        std::copy_n(data.rawArray.begin(), kCellsRead, cells_.begin());
    });
    const std::int32_t declaredLength = sources_.declaredLength.Get();

    std::lock_guard lock(mutex_);
    RunChannelPass(std::span<const std::int32_t, kRawArrayCells>(cells_), declaredLength, options, names_,
                   result_);
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const BarUpdate& bar = result_.bars[channel];
        if (!bar.refreshed) continue;
        BarUpdate& pending = pending_[channel];
        pending.refreshed = true;
        pending.text = bar.text;
        pending.position = bar.position;
        if (bar.colourSet) {
            pending.colourSet = true;
            pending.colour = bar.colour;
        }
        anyPending_ = true;
    }
    for (int channel = 0; channel < result_.valueCount; ++channel)
        if (graphs_[channel]) graphs_[channel]->Offer(result_.values[channel]);
    rawFile_.AppendRow(
        std::span<const std::int32_t>(result_.values.data(), static_cast<std::size_t>(result_.valueCount)));
}

}  // namespace nimbra
