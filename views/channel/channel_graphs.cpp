/*
 * Keeps at most one graph window per channel for the channel view: it opens, closes, tiles,
 * refreshes and captures them, and hands each window's feed to the update thread through
 * ChannelUpdater. graphs_ holds a channel's window and open_ marks it open; Open sets both, and
 * Close clears both after detaching the window from the updater. Refresh spreads redraws over
 * successive ticks, and Capture composes the visible windows into one BMP named from the local
 * time. closedPaints_ keeps closed windows' paint counts so PaintCount never falls when one
 * closes.
 */
#include "views/channel/channel_graphs.h"

#include <QDir>
#include <QSaveFile>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <ctime>
#include <utility>
#include <vector>

#include "ui/paint_latency.h"
#include "views/channel/bmp_file.h"
#include "views/channel/channel_updater.h"
#include "views/channel/graph_capture.h"
#include "views/graph/c_char_dlg.h"

namespace nimbra {
namespace {

// Makes the rectangle relative to the screen's top left, so a screen placed away from the desktop
// origin still plans from zero.
TileRect ToTile(const QRect& rect, QPoint origin) {
    return {rect.x() - origin.x(), rect.y() - origin.y(), rect.width(), rect.height()};
}

}  // namespace

ChannelGraphs::ChannelGraphs(QWidget& view, SettingsFile& settings, GraphSettings& shared,
                             ChannelUpdater& updater, PaintLatency& latency,
                             std::function<void(const TilingPlan&)> tilesResized)
    : view_(view),
      settings_(settings),
      shared_(shared),
      updater_(updater),
      latency_(latency),
      tilesResized_(std::move(tilesResized)) {}

ChannelGraphs::~ChannelGraphs() {
    for (CCharDlg*& graph : graphs_) {
        delete graph;
        graph = nullptr;
    }
}

template <typename Action>
void ChannelGraphs::ForEachShown(Action&& action) {
    for (int channel = 0; channel < kChannelCount; ++channel)
        if (graphs_[channel] != nullptr && open_[channel]) action(*graphs_[channel]);
}

std::uint64_t ChannelGraphs::PaintCount() const {
    // Closed windows' paints are kept here, so the total does not drop when a window closes.
    std::uint64_t paints = closedPaints_;
    for (const CCharDlg* graph : graphs_)
        if (graph != nullptr) paints += graph->PaintCount();
    return paints;
}

void ChannelGraphs::SetXmaxText(const QString& text) {
    ForEachShown([&text](CCharDlg& graph) { graph.SetXmaxText(text); });
}

void ChannelGraphs::SetLimitText(const QString& text) {
    ForEachShown([&text](CCharDlg& graph) { graph.SetLimitText(text); });
}

void ChannelGraphs::ClearCharts() {
    ForEachShown([](CCharDlg& graph) { graph.ClearChart(); });
}

void ChannelGraphs::TogglePause() {
    ForEachShown([](CCharDlg& graph) { graph.TogglePause(); });
}

bool ChannelGraphs::Refresh() {
    int open = 0;
    for (const CCharDlg* graph : graphs_) open += graph != nullptr ? 1 : 0;
    // A screen full of graph windows costs no more than a few.
    const int turns = std::max(1, (open + kGraphsPerTick - 1) / kGraphsPerTick);
    // ticks_ grows first, so with 3 turns the ticks pick turn 1, 2, 0, 1 and so on, and each
    // window is redrawn every third call.
    const int turn = static_cast<int>(++ticks_ % static_cast<std::uint64_t>(turns));
    bool unshown = false;
    int index = 0;
    for (CCharDlg* graph : graphs_) {
        if (graph == nullptr) continue;
        // index counts only existing windows, so a window's turn follows its place among them;
        // latency is recorded only when the redraw showed something and the window has a chart.
        if (index++ % turns == turn && graph->Refresh() && graph->Chart() != nullptr)
            latency_.Showing(graph->Chart()->ShownInput());
        // Every window is asked, even those not redrawn this tick, so the caller knows whether
        // another refresh is still needed.
        unshown = unshown || graph->HasUnshown();
    }
    return unshown;
}

void ChannelGraphs::Toggle(int channel, const QString& title) {
    if (open_[channel])
        Close(channel);
    else
        Open(channel, title);
}

// Gives a new window the frame size of one already shown, so it can be tiled before its own frame
// is known; empty margins when none is visible.
FrameMargins ChannelGraphs::FrameOfAnOpenWindow() const {
    for (const CCharDlg* graph : graphs_)
        if (graph != nullptr && graph->isVisible()) return graph->Frame();
    return {};
}

void ChannelGraphs::Open(int channel, const QString& title) {
    // Opening a channel that already has a window replaces it.
    if (graphs_[channel] != nullptr) Close(channel);
    // The count excludes the new window, so it becomes both the new window's index and the shared
    // open count.
    int openCount = 0;
    for (const CCharDlg* graph : graphs_)
        if (graph != nullptr) ++openCount;
    shared_.openGraphCount = openCount;
    auto* graph = new CCharDlg(&view_, openCount, settings_, shared_, FrameOfAnOpenWindow());
    graph->setObjectName(QString("graph%1").arg(channel));
    graph->setWindowTitle(title);
    RecordFlushes(*graph, latency_);
    graph->show();
    graphs_[channel] = graph;
    open_[channel] = true;
    // The update thread sees the window only once it is whole.
    updater_.SetGraph(channel, graph->Feed());
    ApplyTiling(openCount, *graph);
}

void ChannelGraphs::ApplyTiling(int newCount, const CCharDlg& newWindow) {
    QScreen* screen = view_.screen();
    // Without a screen nothing is tiled and the window stays where it was shown.
    if (screen == nullptr) return;
    const QRect whole = screen->geometry();
    const QPoint origin = whole.topLeft();
    // The task bar's side is inferred from where the available area falls short of the whole
    // screen.
    const TaskBarPlacement taskBar =
        TaskBarFromWorkArea(ToTile(whole, origin), ToTile(screen->availableGeometry(), origin));
    std::array<bool, kGraphChannels> open{};
    for (int channel = 0; channel < kChannelCount; ++channel) open[channel] = open_[channel];
    // The tile the new window was given is its outer frame, whether or not its frame is known yet.
    const TileRect newTile = newWindow.Tile();
    // The plan works in screen-relative coordinates; the moves are turned back into desktop
    // coordinates when placed.
    const TilingPlan plan = PlanTiling(
        open, newCount, {newTile.x - origin.x(), newTile.y - origin.y(), newTile.width, newTile.height},
        taskBar, whole.width(), whole.height(), shared_.graphWidth, shared_.graphHeight);
    // The owner is told only when the plan changed the tile width or height.
    if (plan.heightChanged || plan.widthChanged) tilesResized_(plan);
    for (const auto& [channel, tile] : plan.moves)
        if (graphs_[channel] != nullptr)
            graphs_[channel]->PlaceInTile(
                {origin.x() + tile.x, origin.y() + tile.y, tile.width, tile.height});
}

void ChannelGraphs::Close(int channel) {
    if (CCharDlg* graph = graphs_[channel]) {
        // Out of the update thread's reach before it goes.
        updater_.SetGraph(channel, nullptr);
        graphs_[channel] = nullptr;
        closedPaints_ += graph->PaintCount();
        delete graph;
    }
    // open_ is cleared even when there was no window.
    open_[channel] = false;
}

GraphCaptureResult ChannelGraphs::Capture() {
    // Composed from the windows' own drawings at their places on the screen, so that another window
    // lying over them, or a display that cannot be read back, does not spoil the picture.
    std::vector<CapturedWindow> windows;
    ForEachShown([&windows](CCharDlg& graph) {
        // A channel marked open whose window is hidden is left out of the picture.
        if (!graph.isVisible()) return;
        windows.push_back(
            {graph.frameGeometry(), graph.geometry(), graph.grab().toImage(), graph.windowTitle()});
    });
    // An empty result tells the view there was nothing to capture, with no file written.
    if (windows.empty()) return {};
    const QImage picture = ComposeGraphCapture(windows, view_.palette().color(QPalette::Window));

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    GraphCaptureResult result;
    result.path = QDir::current().filePath(QString::fromStdString(CaptureFileName(local)));
    // A null picture gives no bytes, which makes the write below fail with the too-large message;
    // the row stride assumes four bytes per pixel.
    const std::vector<std::uint8_t> bytes =
        picture.isNull()
            ? std::vector<std::uint8_t>{}
            : EncodeBmp32(picture.width(), picture.height(),
                          reinterpret_cast<const std::uint32_t*>(picture.constBits()),
                          static_cast<std::size_t>(picture.bytesPerLine()) / sizeof(std::uint32_t));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial bitmap.
    QSaveFile file(result.path);
    const auto size = static_cast<qint64>(bytes.size());
    // With no bytes the file is never opened.
    const bool written = !bytes.empty() && file.open(QIODevice::WriteOnly) &&
                         file.write(reinterpret_cast<const char*>(bytes.data()), size) == size &&
                         file.commit();
    if (!written) {
        result.outcome = GraphCaptureResult::Outcome::Failed;
        result.error = bytes.empty() ? QString("The picture is too large.") : file.errorString();
        return result;
    }
    result.outcome = GraphCaptureResult::Outcome::Written;
    return result;
}

}  // namespace nimbra
