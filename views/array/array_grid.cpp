/*
 * Paints a GridModel in a scroll area whose row 0 and column 0 are headers that stay fixed while
 * the data cells scroll under them. Per-axis prefix sums of the cell sizes (columnStarts_ and
 * rowStarts_) map scroll offsets to cells and to pixels. Each paint fills the area beyond the
 * cells, rasterises only the visible data cells into a reused image, and then draws the header
 * images over them. Those header images are rebuilt only when the layout, the header cells or the
 * masks change, and SetModel recomputes the layout only when sizes change.
 */
#include "views/array/array_grid.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <utility>

namespace nimbra {

namespace {

constexpr Rgb kGridLineColour{192, 192, 192};
const QColor kOutsideCellsColour(255, 255, 255);

bool SameCell(const GridCell& left, const GridCell& right) {
    return left.text == right.text && left.background == right.background &&
           left.textColour == right.textColour;
}

// Only the counts and sizes are compared; cell contents may differ.
bool SameLayout(const GridModel& left, const GridModel& right) {
    if (left.RowCount() != right.RowCount() || left.ColumnCount() != right.ColumnCount()) return false;
    for (int column = 0; column < left.ColumnCount(); ++column)
        if (left.ColumnWidth(column) != right.ColumnWidth(column)) return false;
    for (int row = 0; row < left.RowCount(); ++row)
        if (left.RowHeight(row) != right.RowHeight(row)) return false;
    return true;
}

// For two models of the same layout.
bool SameHeaders(const GridModel& left, const GridModel& right) {
    // Row 0 holds the column headers; the row loop starts at 1 because cell (0, 0) was already
    // checked here.
    for (int column = 0; column < left.ColumnCount(); ++column)
        if (!SameCell(left.Cell(0, column), right.Cell(0, column))) return false;
    for (int row = 1; row < left.RowCount(); ++row)
        if (!SameCell(left.Cell(row, 0), right.Cell(row, 0))) return false;
    return true;
}

void FillStarts(std::vector<int>& starts, int count, int (GridModel::*size)(int) const,
                const GridModel& model) {
    // starts[i] is where cell i begins and starts[count] is the total, so widths 40, 30 and 30
    // give 0, 40, 70, 100; negative sizes count as 0.
    starts.resize(static_cast<std::size_t>(count) + 1);
    starts[0] = 0;
    for (int index = 0; index < count; ++index)
        starts[static_cast<std::size_t>(index) + 1] =
            starts[static_cast<std::size_t>(index)] + std::max((model.*size)(index), 0);
}

// The cells [first, end) along one axis that overlap [scrolled + header, scrolled + areaSize) of the
// whole grid, where the header is cell 0 and stays put.
CellSpan VisibleData(const std::vector<int>& starts, int scrolled, int areaSize) {
    const int count = static_cast<int>(starts.size()) - 1;
    // With only the header cell there are no data cells, so the result is an empty span at 1.
    if (count < 2) return {1, 1};
    const int from = starts[1] + scrolled;
    const int to = scrolled + areaSize;
    // Finds the last data cell starting at or before from. With starts 0, 40, 70, 100, 130 and
    // scrolled 20, from is 60; the first start past it is 70 at index 2, so first is 1.
    const int first =
        static_cast<int>(std::upper_bound(starts.begin() + 2, starts.end(), from) - starts.begin()) - 1;
    // Finds the first cell starting at or past to, at most count; with an area of 80, to is 100,
    // which is found at index 3, so cells 1 and 2 show.
    const int end = static_cast<int>(std::lower_bound(starts.begin() + first, starts.begin() + count, to) -
                                     starts.begin());
    return {first, std::max(end, first)};
}

// Pixels from the start of the span's first cell to the end of its last; 0 for no cells.
int Span(const std::vector<int>& starts, CellSpan span) {
    if (span.first >= span.end) return 0;
    return starts[static_cast<std::size_t>(span.end)] - starts[static_cast<std::size_t>(span.first)];
}

}  // namespace

// This is the mask lookup passed to RasteriseCells, and masks_ answers it.
ArrayGrid::ArrayGrid(QWidget* parent)
    : QAbstractScrollArea(parent), maskLookup_([this](const std::string& text) { return masks_.For(text); }) {
    // Client coordinates are the viewport's; without a frame they are the widget's too.
    setFrameShape(QFrame::NoFrame);
    // Every pixel is painted, so Qt need not clear the viewport first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

ArrayGrid::~ArrayGrid() = default;

void ArrayGrid::SetModel(const GridModel& model) {
    const bool sameLayout = SameLayout(model_, model);
    // The header images go stale when the sizes or the header cells change; any change repaints.
    if (!sameLayout || !SameHeaders(model_, model)) headersStale_ = true;
    model_ = model;
    if (!sameLayout) TakeLayout();
    viewport()->update();
}

void ArrayGrid::SetAfterPaintHook(std::function<void(QPainter&)> hook) {
    afterPaintHook_ = std::move(hook);
    viewport()->update();
}

void ArrayGrid::TakeLayout() {
    FillStarts(columnStarts_, model_.ColumnCount(), &GridModel::ColumnWidth, model_);
    FillStarts(rowStarts_, model_.RowCount(), &GridModel::RowHeight, model_);
    UpdateScrollBars();
}

int ArrayGrid::HeaderWidth() const {
    return columnStarts_.size() > 1 ? columnStarts_[1] : 0;
}

int ArrayGrid::HeaderHeight() const {
    return rowStarts_.size() > 1 ? rowStarts_[1] : 0;
}

void ArrayGrid::UpdateScrollBars() {
    // Once the cells fit beside no scroll bars, none is needed; otherwise a bar showing now might be the
    // only reason the other is needed, and hiding it settles that at the next resize.
    const QSize cells(columnStarts_.back(), rowStarts_.back());
    // maximumViewportSize is the viewport's size with no scroll bars showing.
    const QSize largest = maximumViewportSize();
    const QSize area =
        cells.width() <= largest.width() && cells.height() <= largest.height() ? largest : viewport()->size();
    QScrollBar& across = *horizontalScrollBar();
    // The range is the overflow, so cells 1000 wide in an 800-wide area scroll from 0 to 200.
    across.setRange(0, std::max(cells.width() - area.width(), 0));
    // A page step leaves out the fixed header and is at least 1 pixel.
    across.setPageStep(std::max(area.width() - HeaderWidth(), 1));
    across.setSingleStep(std::max(model_.ColumnWidth(model_.ColumnCount() - 1), 1));
    QScrollBar& down = *verticalScrollBar();
    down.setRange(0, std::max(cells.height() - area.height(), 0));
    down.setPageStep(std::max(area.height() - HeaderHeight(), 1));
    down.setSingleStep(std::max(model_.RowHeight(model_.RowCount() - 1), 1));
}

ArrayGrid::VisibleCells ArrayGrid::FindVisibleCells() const {
    const QSize area = viewport()->size();
    return {VisibleData(columnStarts_, horizontalScrollBar()->value(), area.width()),
            VisibleData(rowStarts_, verticalScrollBar()->value(), area.height())};
}

void ArrayGrid::paintEvent(QPaintEvent*) {
    // A true result marks the header images stale, so they are rasterised again with the current
    // masks.
    if (masks_.Use(font(), viewport()->logicalDpiX(), viewport()->logicalDpiY())) headersStale_ = true;
    QPainter painter(viewport());
    // The order matters: the data cells go under the headers, and the hook draws over everything.
    PaintOutsideCells(painter);
    PaintDataCells(painter);
    PaintHeaders(painter);
    if (afterPaintHook_) afterPaintHook_(painter);
    paintCount_.fetch_add(1, std::memory_order_relaxed);
}

void ArrayGrid::PaintOutsideCells(QPainter& painter) const {
    const QSize area = viewport()->size();
    // cellsRight and cellsBottom are the cells' far edges in viewport pixels after scrolling.
    const int cellsRight = columnStarts_.back() - horizontalScrollBar()->value();
    const int cellsBottom = rowStarts_.back() - verticalScrollBar()->value();
    if (cellsRight < area.width())
        painter.fillRect(QRect(cellsRight, 0, area.width() - cellsRight, area.height()), kOutsideCellsColour);
    // The bottom strip stops at the cells' right edge, because the right strip already covers
    // everything beyond it.
    if (cellsBottom < area.height())
        painter.fillRect(
            QRect(0, cellsBottom, std::min(cellsRight, area.width()), area.height() - cellsBottom),
            kOutsideCellsColour);
}

void ArrayGrid::Rasterise(CellSpan columns, CellSpan rows, QImage& image) const {
    // The stride is counted in 32-bit pixels, since an image row can carry padding past its width.
    RasteriseCells(model_, columns, rows, kGridLineColour, maskLookup_,
                   {reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
                    image.bytesPerLine() / static_cast<qsizetype>(sizeof(std::uint32_t))});
}

void ArrayGrid::PaintDataCells(QPainter& painter) {
    const VisibleCells visible = FindVisibleCells();
    const QSize extent(Span(columnStarts_, visible.columns), Span(rowStarts_, visible.rows));
    if (extent.isEmpty()) return;
    // The image only grows, each side to the larger of its old and needed size, and it is reused
    // across paints.
    if (dataCells_.width() < extent.width() || dataCells_.height() < extent.height())
        dataCells_ = QImage(extent.expandedTo(dataCells_.size()), QImage::Format_RGB32);
    Rasterise(visible.columns, visible.rows, dataCells_);
    // Cells partly under the headers are drawn whole; the headers cover them afterwards.
    const QPoint at(
        columnStarts_[static_cast<std::size_t>(visible.columns.first)] - horizontalScrollBar()->value(),
        rowStarts_[static_cast<std::size_t>(visible.rows.first)] - verticalScrollBar()->value());
    // Only the extent at the image's top-left corner was rasterised for this paint.
    painter.drawImage(at, dataCells_, QRect(QPoint(0, 0), extent));
}

void ArrayGrid::DrawHeaderImages() {
    // The header row spans the full grid width, corner included, while the header column starts
    // below it.
    headerRow_ = QImage(columnStarts_.back(), HeaderHeight(), QImage::Format_RGB32);
    // An image with a zero side is null and is not rasterised.
    if (!headerRow_.isNull()) Rasterise({0, model_.ColumnCount()}, {0, 1}, headerRow_);
    headerColumn_ = QImage(HeaderWidth(), rowStarts_.back() - HeaderHeight(), QImage::Format_RGB32);
    if (!headerColumn_.isNull()) Rasterise({0, 1}, {1, model_.RowCount()}, headerColumn_);
}

void ArrayGrid::PaintHeaders(QPainter& painter) {
    if (headersStale_) {
        DrawHeaderImages();
        headersStale_ = false;
    }
    const QSize area = viewport()->size();
    const int headerWidth = std::min(HeaderWidth(), area.width());
    const int headerHeight = std::min(HeaderHeight(), area.height());
    const int scrolledX = horizontalScrollBar()->value();
    const int scrolledY = verticalScrollBar()->value();

    if (!headerRow_.isNull()) {
        // The corner stays put; the rest of the header row is cut from scrolledX onward, so it
        // moves only across.
        painter.drawImage(QPoint(0, 0), headerRow_, QRect(0, 0, headerWidth, headerHeight));
        const int rowEnd = std::min(columnStarts_.back() - scrolledX, area.width());
        if (rowEnd > headerWidth)
            painter.drawImage(QPoint(headerWidth, 0), headerRow_,
                              QRect(headerWidth + scrolledX, 0, rowEnd - headerWidth, headerHeight));
    }
    const int columnEnd = std::min(rowStarts_.back() - scrolledY, area.height());
    // The header column is cut from scrolledY onward, so it moves only down.
    if (!headerColumn_.isNull() && columnEnd > headerHeight)
        painter.drawImage(QPoint(0, headerHeight), headerColumn_,
                          QRect(0, scrolledY, headerWidth, columnEnd - headerHeight));
}

void ArrayGrid::resizeEvent(QResizeEvent*) {
    UpdateScrollBars();
}

void ArrayGrid::scrollContentsBy(int, int) {
    // The headers stay while the cells move, so the whole viewport is painted again.
    viewport()->update();
}

void ArrayGrid::changeEvent(QEvent* event) {
    // The repaint lets paintEvent pass the new font to masks_.
    if (event->type() == QEvent::FontChange) viewport()->update();
    QAbstractScrollArea::changeEvent(event);
}

}  // namespace nimbra
