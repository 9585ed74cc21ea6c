#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "views/array/array_grid_raster.h"
#include "views/array/array_grid_text_masks.h"
#include "views/array/grid_model.h"

class QPainter;

namespace nimbra {

// The array view's grid: cells with a text and two colours, row 0 and column 0 as fixed headers that
// stay in place while the data cells scroll under them, and a hook that draws over every finished
// paint. The user cannot edit, select, move or resize anything.
//
// A paint reads the model once: the visible data cells are drawn into one image (backgrounds, grid
// lines, and texts from masks drawn once per distinct text) that goes to the screen in one call, and
// the headers come from images kept until the layout, the headers or the font change.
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
    // The data columns and rows that show in the viewport.
    struct VisibleCells {
        CellSpan columns{1, 1};
        CellSpan rows{1, 1};
    };

    void TakeLayout();
    void UpdateScrollBars();
    int HeaderWidth() const;
    int HeaderHeight() const;
    VisibleCells FindVisibleCells() const;

    void PaintOutsideCells(QPainter& painter) const;
    void PaintDataCells(QPainter& painter);
    void PaintHeaders(QPainter& painter);
    void DrawHeaderImages();
    void Rasterise(CellSpan columns, CellSpan rows, QImage& image) const;

    GridModel model_;
    std::function<void(QPainter&)> afterPaintHook_;
    std::atomic<std::uint64_t> paintCount_{0};

    // Pixel start of every column and row in the whole grid, plus the end of the last one.
    std::vector<int> columnStarts_{0};
    std::vector<int> rowStarts_{0};

    GridTextMasks masks_;
    TextMaskLookup maskLookup_;
    // At least as large as the visible data cells; reused from paint to paint.
    QImage dataCells_;
    // Row 0 across the whole grid width, and column 0 below row 0 down the whole grid height.
    QImage headerRow_;
    QImage headerColumn_;
    bool headersStale_ = true;
};

}  // namespace nimbra
