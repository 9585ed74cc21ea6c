#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPixmap>
#include <QStaticText>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "views/array/grid_model.h"

class QPainter;

namespace nimbra {

// The array view's grid: cells with a text and two colours, row 0 and column 0 as fixed headers that
// stay in place while the data cells scroll under them, and a hook that draws over every finished
// paint. The user cannot edit, select, move or resize anything.
//
// A paint reads the model once and draws all visible cells in one pass: the data cells' backgrounds as
// one scaled image with a pixel per cell, the headers from pixmaps kept until the layout or the headers
// change, and the texts from laid-out glyphs kept per distinct text.
class ArrayGrid : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit ArrayGrid(QWidget* parent = nullptr);
    ~ArrayGrid() override;

    // GUI thread only. Copies the model into the grid's own storage and schedules one repaint, however
    // many models arrive before the event loop runs again.
    void SetModel(const GridModel& model);
    const GridModel& Model() const { return model_; }

    // Called at the end of every paint, once the cells are drawn, with the same painter in viewport
    // coordinates: (0, 0) is the top-left corner of the header cell (0, 0) whatever the scrolling.
    void SetAfterPaintHook(std::function<void(QPainter&)> hook);

    // Paints so far; any thread may read it.
    std::uint64_t PaintCount() const { return paintCount_.load(std::memory_order_relaxed); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

  private:
    struct LaidOutText {
        QStaticText glyphs;
        QSize size;
        bool blank = false;
    };
    // Data columns [first, end) and rows [first, end) that show in the viewport.
    struct VisibleCells {
        int firstColumn = 1;
        int endColumn = 1;
        int firstRow = 1;
        int endRow = 1;
    };

    void TakeLayout();
    void UpdateScrollBars();
    int ColumnX(int column) const;
    int RowY(int row) const;
    QRect CellRect(int row, int column) const;
    VisibleCells FindVisibleCells() const;

    void PaintDataBackgrounds(QPainter& painter, const VisibleCells& visible);
    void PaintGridLines(QPainter& painter, const VisibleCells& visible) const;
    void PaintDataTexts(QPainter& painter, const VisibleCells& visible);
    void PaintHeaders(QPainter& painter);
    void PaintOutsideCells(QPainter& painter) const;
    void RenderHeaderPixmaps();
    void DrawCellText(QPainter& painter, const QRect& cell, const GridCell& content);
    const LaidOutText& TextFor(const std::string& text);

    GridModel model_;
    std::function<void(QPainter&)> afterPaintHook_;
    std::atomic<std::uint64_t> paintCount_{0};

    // Pixel start of every column and row in the whole grid, plus the end of the last one.
    std::vector<int> columnStarts_{0};
    std::vector<int> rowStarts_{0};
    // All data columns one width and all data rows one height: their backgrounds scale from one image.
    bool uniformDataCells_ = false;
    QImage dataBackgrounds_;
    bool dataBackgroundsStale_ = true;

    // Row 0 across the whole grid width, and column 0 below row 0 down the whole grid height.
    QPixmap headerRow_;
    QPixmap headerColumn_;
    bool headersStale_ = true;

    std::unordered_map<std::string, LaidOutText> texts_;
};

}  // namespace nimbra
