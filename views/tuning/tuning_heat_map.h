#pragma once

#include <QFont>
#include <QStaticText>
#include <QWidget>
#include <string>
#include <unordered_map>
#include <vector>

#include "views/tuning/tuning_map.h"

class QPainter;

namespace nimbra::tuning {

// Paints one TuningMap: a square cell per node coloured on the map's scale, the value written in the
// cell when it fits, row numbers on the left and column numbers on top, framed nodes outlined, and a
// legend bar with its values and the caption beneath. Cells grow and shrink with the widget. Paints
// only on the GUI thread, only when shown a new map.
class TuningHeatMap : public QWidget {
    Q_OBJECT

  public:
    explicit TuningHeatMap(QWidget* parent = nullptr);

    // Replaces the map shown and schedules one repaint.
    void Show(TuningMap map);
    const TuningMap& Shown() const { return map_; }

    // Where the cell of this window row and column is drawn at the widget's present size, for tests
    // and for telling which node is under the mouse.
    QRect CellRect(int windowRow, int windowColumn) const;
    // Where the legend's colour bar is drawn.
    QRect LegendBar() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Layout;
    Layout LayoutNow() const;
    void PaintCells(QPainter& painter, const Layout& layout, const MapRange& range);
    void PaintCellTexts(QPainter& painter, const Layout& layout);
    void PaintHeaders(QPainter& painter, const Layout& layout) const;
    void PaintLegend(QPainter& painter, const Layout& layout, const MapRange& range) const;

    TuningMap map_;
    // Kept between paints so that their storage is reused.
    std::vector<std::string> cellTexts_;
    std::vector<Rgb> cellColours_;
    QFont textLayoutFont_;
    std::unordered_map<std::string, QStaticText> textLayouts_;
};

}  // namespace nimbra::tuning
