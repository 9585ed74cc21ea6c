#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

#include "settings/settings_file.h"
#include "views/graph/graph_feed.h"
#include "views/graph/graph_settings.h"
#include "views/graph/graph_tiling.h"
#include "views/graph/graph_window_logic.h"
#include "views/graph/m_line_chart_ctrl.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nimbra {

// A graph window: the recent values of one channel as a line chart, with AUTO or Center ± Limit
// scaling, LINE, PAUSE/CONTINUE and CLEAR. The channel view feeds it from its update thread through
// Feed(); everything else runs on the GUI thread. Placed as tile `openCount` of columns four high.
class CCharDlg : public QDialog {
    Q_OBJECT

  public:
    // `expectedFrame`: the frame another graph window got, until this one's own is known.
    CCharDlg(QWidget* owner, int openCount, SettingsFile& settings, GraphSettings& shared,
             FrameMargins expectedFrame = {});
    ~CCharDlg() override;

    std::shared_ptr<GraphFeed> Feed() const { return feed_; }

    void ClearChart();
    void TogglePause();
    void SetXmaxText(const QString& text);
    void SetLimitText(const QString& text);

    // The owner's screen tick: repaints the chart when its series changed and, under AUTO, shows the
    // range in the edits and the read-out, at most four times a second. Returns whether the chart was
    // asked to repaint.
    bool Refresh();
    // Whether the series changed since the last Refresh(), or the texts have yet to follow it.
    bool HasUnshown() const;

    // Makes the window's outer frame fill the tile (in screen coordinates), also once the window manager
    // has framed it: the frame is known only after the window is shown.
    void PlaceInTile(const TileRect& tile);
    // The outer rectangle the window was placed in.
    const TileRect& Tile() const { return tile_; }
    // The frame around the window as far as it is known: its own once shown, else the expected one.
    FrameMargins Frame() const;

    // Null once Esc removed it.
    MLineChartCtrl* Chart() const { return chart_; }
    // Chart paints so far, also of a chart Esc removed.
    std::uint64_t PaintCount() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void BuildControls();
    void ReadSettings();
    void PlaceAsTile(int openCount);
    // Places the window again when its frame turned out other than it was placed with.
    void FollowFrame();
    void OnXMaxEdited(const QString& text);
    void OnRangeEdited();
    void OnAutoClicked(bool checked);
    void OnLineClicked(bool checked);
    void RemoveChart();

    SettingsFile& settings_;
    GraphSettings& shared_;
    MLineChartCtrl* chart_ = nullptr;
    std::shared_ptr<GraphFeed> feed_;

    QLineEdit* xMaxEdit_ = nullptr;
    QLabel* yMinLabel_ = nullptr;
    QLineEdit* yMinEdit_ = nullptr;
    QLabel* yMaxLabel_ = nullptr;
    QLineEdit* yMaxEdit_ = nullptr;
    QLabel* readout_ = nullptr;
    QCheckBox* autoBox_ = nullptr;
    QCheckBox* lineBox_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    // The series' version whose range the AUTO texts show: they follow the series only when it changed.
    std::uint64_t shownVersion_ = 0;
    AutoTextPacer autoTexts_;
    std::uint64_t removedChartPaints_ = 0;
    FrameMargins expectedFrame_;
    TileRect tile_;
    FrameMargins placedFrame_;
};

}  // namespace nimbra
