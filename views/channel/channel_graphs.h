#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "settings/settings_file.h"
#include "views/channel/channel_pass.h"
#include "views/graph/graph_settings.h"
#include "views/graph/graph_tiling.h"

class QWidget;

namespace nimbra {

class CCharDlg;
class ChannelUpdater;
class PaintLatency;

// What a capture of the graph windows came to.
struct GraphCaptureResult {
    enum class Outcome { NothingShown, Written, Failed };
    Outcome outcome = Outcome::NothingShown;
    QString path;   // the file written, or the one that could not be
    QString error;  // why it could not be
};

// The channel view's graph windows, one per channel on request: opened as tiles of the screen next to
// the panel, fed by the view's update thread, repainted in turns at the screen's rate and captured to a
// bitmap. The Graph group's edits and buttons act on all shown windows at once.
class ChannelGraphs {
  public:
    // Up to this many windows repaint at the screen's rate; more take turns. Each repaint of a graph
    // window costs its own flush to the window system, whatever it shows: 32 windows at 4 a refresh
    // repaint each at 7.5 Hz (60 Hz screen), and the first window to show a new input still shows it at
    // the next refresh.
    static constexpr int kGraphsPerTick = 4;

    // `tilesResized` is told the tile size when a re-tiling changed it, so that the view's edits show it.
    // `latency` records how old the newest input the windows show is when it reaches the screen.
    ChannelGraphs(QWidget& view, SettingsFile& settings, GraphSettings& shared, ChannelUpdater& updater,
                  PaintLatency& latency, std::function<void(const TilingPlan&)> tilesResized);
    // Call after the update thread has stopped.
    ~ChannelGraphs();
    ChannelGraphs(const ChannelGraphs&) = delete;
    ChannelGraphs& operator=(const ChannelGraphs&) = delete;

    // The channel's graph window, or null.
    CCharDlg* Graph(int channel) const { return graphs_[channel]; }
    bool IsOpen(int channel) const { return open_[channel]; }

    // Opens the channel's window, titled with its name, or closes it.
    void Toggle(int channel, const QString& title);
    void Open(int channel, const QString& title);
    void Close(int channel);

    // Repaints the windows whose turn it is; returns whether a window still has something to show.
    bool Refresh();
    // Chart paints of every window so far, also of the closed ones.
    std::uint64_t PaintCount() const;

    void SetXmaxText(const QString& text);
    void SetLimitText(const QString& text);
    void ClearCharts();
    void TogglePause();

    // Writes the shown windows, as they draw themselves, each with its title in its frame's band, to
    // "[%y%m%d_%H%M%S].bmp" in the working folder.
    GraphCaptureResult Capture();

  private:
    template <typename Action>
    void ForEachShown(Action&& action);
    void ApplyTiling(int newCount, const CCharDlg& newWindow);
    FrameMargins FrameOfAnOpenWindow() const;

    QWidget& view_;
    SettingsFile& settings_;
    GraphSettings& shared_;
    ChannelUpdater& updater_;
    PaintLatency& latency_;
    std::function<void(const TilingPlan&)> tilesResized_;
    std::array<CCharDlg*, kChannelCount> graphs_{};
    std::array<bool, kChannelCount> open_{};
    std::uint64_t ticks_ = 0;
    std::uint64_t closedPaints_ = 0;
};

}  // namespace nimbra
