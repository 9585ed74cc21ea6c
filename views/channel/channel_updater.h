#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/acquisition_state.h"
#include "link/shared_declared_length.h"
#include "settings/settings_file.h"
#include "views/channel/channel_pass.h"
#include "views/channel/raw_csv_file.h"
#include "views/graph/graph_feed.h"

namespace nimbra {

// Where the channel view's passes take their values from.
struct ChannelSources {
    AcquisitionState& state;
    const SharedDeclaredLength& declaredLength;
    // "16Bit" is read afresh for every pass.
    SettingsFile& settings;
};

// Runs the channel view's passes on a thread of its own while started: every 3 ms the first cells of
// the raw array become bar texts, lengths and colours, a value for each open graph window and a row of
// the raw file.
//
// A pass that changed nothing (no bar, no graph's picture, no raw file open) would be followed by passes
// that change nothing either until an input changes: the thread sleeps until the shared state changes,
// the window changes a choice of the updater's, or kLongestIdleMs has passed: the "16Bit" setting may
// change in the file, and a graph window begin to take more points (a larger X Max, CONTINUE), meanwhile.
// The skipped passes would have offered the graphs the values they already hold. The window takes the bars
// with TakeBars() on its own thread; names, options and graph windows change under the same lock the passes
// run under. A pass that leaves something new to show (a bar that reads or looks other than the window was
// last given, a raw file closed by a failed write, a graph whose picture changed) calls `news` on the pass's
// thread, once for the bars and the file and once for the graphs, so that the window can show new bars at
// once however often the graphs change; passes that change nothing stay quiet.
class ChannelUpdater {
  public:
    static constexpr int kPassPauseMs = 3;
    static constexpr int kLongestIdleMs = 50;

    enum class News { BarsOrFile, Graphs };

    explicit ChannelUpdater(ChannelSources sources, std::function<void(News)> news = {});
    ~ChannelUpdater();
    ChannelUpdater(const ChannelUpdater&) = delete;
    ChannelUpdater& operator=(const ChannelUpdater&) = delete;

    // Starts the passes; there is never more than one thread.
    void Start();
    // Ends the passes; returns once the current one is over, so nothing changes after it.
    void Stop();
    bool Running() const { return running_.load(); }

    void SetShowHex(bool showHex);
    void SetDelta(bool delta);
    // Channels are named by their keys ("ch07") until renamed.
    void SetName(int channel, const std::string& name);
    // The graph window a channel's values go to; null for none. Once this returns, no pass offers a
    // value to a window it replaced.
    void SetGraph(int channel, std::shared_ptr<GraphFeed> feed);

    RawCsvFile& RawFile() { return rawFile_; }
    // Opens the raw file; the rows begin with the next pass, however long the passes were idle.
    bool OpenRawFile(const std::filesystem::path& path, std::string& error);

    // The bars that changed since the last take, each as the latest pass left it; false when none did.
    // `newestInput`, when given, is when the newest input behind them arrived.
    bool TakeBars(std::array<BarUpdate, kChannelCount>& bars, InputClock::time_point* newestInput = nullptr);

    // Passes completed since the updater was made.
    std::uint64_t Passes() const { return passes_.load(); }
    // How often the passes went idle.
    std::uint64_t IdleSleeps() const { return idleSleeps_.load(); }

  private:
    void Run();
    // Returns whether the pass changed anything: a bar, a graph's picture or a row written.
    bool Pass();
    void SleepWhileIdle(std::uint64_t seenVersion);
    // The wake-up of an idle thread for a choice of the window's.
    void RequestPass();

    // Whether the pass's bar differs from what the window was last given; if so, it is given this one.
    bool Publish(int channel, const BarUpdate& bar);

    ChannelSources sources_;
    std::function<void(News)> news_;
    std::atomic<bool> showHex_{false};
    std::atomic<bool> delta_{false};
    RawCsvFile rawFile_;
    // The first cells of the raw array, copied for each pass so that the shared state's lock is held
    // only for the copy.
    std::array<std::int32_t, kRawArrayCells> cells_{};
    std::mutex mutex_;  // everything below
    std::array<std::string, kChannelCount> names_;
    std::array<std::shared_ptr<GraphFeed>, kChannelCount> graphs_;
    ChannelPassResult result_;
    std::array<BarUpdate, kChannelCount> pending_;
    bool anyPending_ = false;
    InputClock::time_point pendingInput_{};
    // What the window was last given per bar: a pass that computes the same has nothing to show.
    std::array<BarUpdate, kChannelCount> published_;
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> passes_{0};
    std::atomic<std::uint64_t> idleSleeps_{0};
    std::atomic<bool> passRequested_{false};
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace nimbra
