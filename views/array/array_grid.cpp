#include "views/array/array_grid.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <utility>

namespace nimbra {

namespace {

const QColor kGridLineColour(192, 192, 192);
const QColor kOutsideCellsColour(255, 255, 255);
// Enough for every number a large array shows at once; beyond it the texts are laid out afresh.
constexpr std::size_t kMaxLaidOutTexts = 4096;

QColor ToQColor(Rgb colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

bool SameCell(const GridCell& left, const GridCell& right) {
    return left.text == right.text && left.background == right.background &&
           left.textColour == right.textColour;
}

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
    for (int column = 0; column < left.ColumnCount(); ++column)
        if (!SameCell(left.Cell(0, column), right.Cell(0, column))) return false;
    for (int row = 1; row < left.RowCount(); ++row)
        if (!SameCell(left.Cell(row, 0), right.Cell(row, 0))) return false;
    return true;
}

void FillStarts(std::vector<int>& starts, int count, int (GridModel::*size)(int) const,
                const GridModel& model) {
    starts.resize(static_cast<std::size_t>(count) + 1);
    starts[0] = 0;
    for (int index = 0; index < count; ++index)
        starts[static_cast<std::size_t>(index) + 1] =
            starts[static_cast<std::size_t>(index)] + std::max((model.*size)(index), 0);
}

bool AllDataSizesEqual(int count, int (GridModel::*size)(int) const, const GridModel& model) {
    if (count < 2 || (model.*size)(1) <= 0) return false;
    for (int index = 2; index < count; ++index)
        if ((model.*size)(index) != (model.*size)(1)) return false;
    return true;
}

// The part of a cell inside its grid lines, which run along its right and bottom edges.
QRect InsideGridLines(const QRect& cell) {
    return cell.adjusted(0, 0, -1, -1);
}

void DrawGridLinesOf(QPainter& painter, const QRect& cell) {
    painter.setPen(kGridLineColour);
    painter.drawLine(cell.topRight(), cell.bottomRight());
    painter.drawLine(cell.bottomLeft(), cell.bottomRight());
}

QPixmap BlankPixmap(QSize size, qreal ratio) {
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QRectF InDevicePixels(const QRect& rect, qreal ratio) {
    return {rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio};
}

}  // namespace

ArrayGrid::ArrayGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    // Client coordinates are the viewport's; without a frame they are the widget's too.
    setFrameShape(QFrame::NoFrame);
    // Every pixel is painted, so Qt need not clear the viewport first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

ArrayGrid::~ArrayGrid() = default;

void ArrayGrid::SetModel(const GridModel& model) {
    const bool sameLayout = SameLayout(model_, model);
    if (!sameLayout || !SameHeaders(model_, model)) headersStale_ = true;
    model_ = model;
    if (!sameLayout) TakeLayout();
    dataBackgroundsStale_ = true;
    viewport()->update();
}

void ArrayGrid::SetAfterPaintHook(std::function<void(QPainter&)> hook) {
    afterPaintHook_ = std::move(hook);
    viewport()->update();
}

void ArrayGrid::TakeLayout() {
    FillStarts(columnStarts_, model_.ColumnCount(), &GridModel::ColumnWidth, model_);
    FillStarts(rowStarts_, model_.RowCount(), &GridModel::RowHeight, model_);
    uniformDataCells_ = AllDataSizesEqual(model_.ColumnCount(), &GridModel::ColumnWidth, model_) &&
                        AllDataSizesEqual(model_.RowCount(), &GridModel::RowHeight, model_);
    const QSize dataCells(std::max(model_.ColumnCount() - 1, 0), std::max(model_.RowCount() - 1, 0));
    if (dataBackgrounds_.size() != dataCells) dataBackgrounds_ = QImage(dataCells, QImage::Format_RGB32);
    UpdateScrollBars();
}

void ArrayGrid::UpdateScrollBars() {
    // Once the cells fit beside no scroll bars, none is needed; otherwise a bar showing now might be the
    // only reason the other is needed, and hiding it settles that at the next resize.
    const QSize cells(columnStarts_.back(), rowStarts_.back());
    const QSize largest = maximumViewportSize();
    const QSize area =
        cells.width() <= largest.width() && cells.height() <= largest.height() ? largest : viewport()->size();
    const int headerWidth = columnStarts_.size() > 1 ? columnStarts_[1] : 0;
    const int headerHeight = rowStarts_.size() > 1 ? rowStarts_[1] : 0;
    QScrollBar& across = *horizontalScrollBar();
    across.setRange(0, std::max(columnStarts_.back() - area.width(), 0));
    across.setPageStep(std::max(area.width() - headerWidth, 1));
    across.setSingleStep(std::max(model_.ColumnWidth(model_.ColumnCount() - 1), 1));
    QScrollBar& down = *verticalScrollBar();
    down.setRange(0, std::max(rowStarts_.back() - area.height(), 0));
    down.setPageStep(std::max(area.height() - headerHeight, 1));
    down.setSingleStep(std::max(model_.RowHeight(model_.RowCount() - 1), 1));
}

int ArrayGrid::ColumnX(int column) const {
    const int start = columnStarts_[static_cast<std::size_t>(column)];
    return column == 0 ? start : start - horizontalScrollBar()->value();
}

int ArrayGrid::RowY(int row) const {
    const int start = rowStarts_[static_cast<std::size_t>(row)];
    return row == 0 ? start : start - verticalScrollBar()->value();
}

QRect ArrayGrid::CellRect(int row, int column) const {
    return {ColumnX(column), RowY(row), model_.ColumnWidth(column), model_.RowHeight(row)};
}

ArrayGrid::VisibleCells ArrayGrid::FindVisibleCells() const {
    // The data cells that overlap the viewport right of and below the headers, in whole-grid pixels.
    const auto visibleRange = [](const std::vector<int>& starts, int scrolled, int areaSize) {
        const int count = static_cast<int>(starts.size()) - 1;
        if (count < 2) return std::pair{1, 1};
        const int from = starts[1] + scrolled;
        const int to = scrolled + areaSize;
        const int first =
            static_cast<int>(std::upper_bound(starts.begin() + 2, starts.end(), from) - starts.begin()) - 1;
        const int end = static_cast<int>(
            std::lower_bound(starts.begin() + std::min(first, count), starts.begin() + count, to) -
            starts.begin());
        return std::pair{first, std::max(end, first)};
    };
    const QSize area = viewport()->size();
    const auto [firstColumn, endColumn] =
        visibleRange(columnStarts_, horizontalScrollBar()->value(), area.width());
    const auto [firstRow, endRow] = visibleRange(rowStarts_, verticalScrollBar()->value(), area.height());
    return {firstColumn, endColumn, firstRow, endRow};
}

void ArrayGrid::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const VisibleCells visible = FindVisibleCells();
    painter.save();
    PaintOutsideCells(painter);
    PaintDataBackgrounds(painter, visible);
    PaintGridLines(painter, visible);
    PaintDataTexts(painter, visible);
    PaintHeaders(painter);
    painter.restore();
    if (afterPaintHook_) afterPaintHook_(painter);
    paintCount_.fetch_add(1, std::memory_order_relaxed);
}

void ArrayGrid::PaintOutsideCells(QPainter& painter) const {
    const QSize area = viewport()->size();
    const int cellsRight = columnStarts_.back() - horizontalScrollBar()->value();
    const int cellsBottom = rowStarts_.back() - verticalScrollBar()->value();
    if (cellsRight < area.width())
        painter.fillRect(QRect(cellsRight, 0, area.width() - cellsRight, area.height()), kOutsideCellsColour);
    if (cellsBottom < area.height())
        painter.fillRect(
            QRect(0, cellsBottom, std::min(cellsRight, area.width()), area.height() - cellsBottom),
            kOutsideCellsColour);
}

void ArrayGrid::PaintDataBackgrounds(QPainter& painter, const VisibleCells& visible) {
    if (visible.firstColumn == visible.endColumn || visible.firstRow == visible.endRow) return;
    if (!uniformDataCells_) {
        for (int row = visible.firstRow; row < visible.endRow; ++row)
            for (int column = visible.firstColumn; column < visible.endColumn; ++column)
                painter.fillRect(CellRect(row, column), ToQColor(model_.Cell(row, column).background));
        return;
    }
    if (dataBackgroundsStale_) {
        for (int row = 1; row < model_.RowCount(); ++row) {
            auto* pixels = reinterpret_cast<QRgb*>(dataBackgrounds_.scanLine(row - 1));
            for (int column = 1; column < model_.ColumnCount(); ++column) {
                const Rgb colour = model_.Cell(row, column).background;
                pixels[column - 1] = qRgb(colour.red, colour.green, colour.blue);
            }
        }
        dataBackgroundsStale_ = false;
    }
    // One image pixel per cell, scaled by whole cells without smoothing: every cell is one flat colour.
    const QRect source(visible.firstColumn - 1, visible.firstRow - 1, visible.endColumn - visible.firstColumn,
                       visible.endRow - visible.firstRow);
    const QRect target(ColumnX(visible.firstColumn), RowY(visible.firstRow),
                       source.width() * model_.ColumnWidth(1), source.height() * model_.RowHeight(1));
    painter.drawImage(target, dataBackgrounds_, source);
}

void ArrayGrid::PaintGridLines(QPainter& painter, const VisibleCells& visible) const {
    if (visible.firstColumn == visible.endColumn || visible.firstRow == visible.endRow) return;
    const int left = ColumnX(visible.firstColumn);
    const int right = ColumnX(visible.endColumn) - 1;
    const int top = RowY(visible.firstRow);
    const int bottom = RowY(visible.endRow) - 1;
    QVarLengthArray<QLine, 256> lines;
    for (int column = visible.firstColumn; column < visible.endColumn; ++column) {
        const int x = ColumnX(column + 1) - 1;
        lines.append(QLine(x, top, x, bottom));
    }
    for (int row = visible.firstRow; row < visible.endRow; ++row) {
        const int y = RowY(row + 1) - 1;
        lines.append(QLine(left, y, right, y));
    }
    painter.setPen(kGridLineColour);
    painter.drawLines(lines.constData(), static_cast<int>(lines.size()));
}

void ArrayGrid::PaintDataTexts(QPainter& painter, const VisibleCells& visible) {
    for (int row = visible.firstRow; row < visible.endRow; ++row)
        for (int column = visible.firstColumn; column < visible.endColumn; ++column)
            DrawCellText(painter, CellRect(row, column), model_.Cell(row, column));
}

void ArrayGrid::PaintHeaders(QPainter& painter) {
    if (model_.RowCount() == 0 || model_.ColumnCount() == 0) return;
    if (headersStale_ || headerRow_.devicePixelRatio() != viewport()->devicePixelRatioF()) {
        RenderHeaderPixmaps();
        headersStale_ = false;
    }
    const QSize area = viewport()->size();
    const int headerWidth = std::min(columnStarts_[1], area.width());
    const int headerHeight = std::min(rowStarts_[1], area.height());
    const int scrolledX = horizontalScrollBar()->value();
    const int scrolledY = verticalScrollBar()->value();
    const qreal ratio = headerRow_.devicePixelRatio();

    const QRect corner(0, 0, headerWidth, headerHeight);
    painter.drawPixmap(corner, headerRow_, InDevicePixels(corner, ratio));
    const int rowEnd = std::min(columnStarts_.back() - scrolledX, area.width());
    if (rowEnd > headerWidth && !headerRow_.isNull()) {
        const QRect shown(headerWidth, 0, rowEnd - headerWidth, headerHeight);
        painter.drawPixmap(shown, headerRow_, InDevicePixels(shown.translated(scrolledX, 0), ratio));
    }
    const int columnEnd = std::min(rowStarts_.back() - scrolledY, area.height());
    if (columnEnd > headerHeight && !headerColumn_.isNull()) {
        const QRect shown(0, headerHeight, headerWidth, columnEnd - headerHeight);
        painter.drawPixmap(shown, headerColumn_,
                           InDevicePixels(shown.translated(0, scrolledY - rowStarts_[1]), ratio));
    }
}

void ArrayGrid::RenderHeaderPixmaps() {
    const qreal ratio = viewport()->devicePixelRatioF();
    const int headerWidth = columnStarts_[1];
    const int headerHeight = rowStarts_[1];
    const auto paintCell = [this](QPainter& painter, const QRect& cell, const GridCell& content) {
        painter.fillRect(cell, ToQColor(content.background));
        DrawGridLinesOf(painter, cell);
        DrawCellText(painter, cell, content);
    };

    headerRow_ = QPixmap();
    const QSize rowSize(columnStarts_.back(), headerHeight);
    if (!rowSize.isEmpty()) {
        headerRow_ = BlankPixmap(rowSize, ratio);
        QPainter painter(&headerRow_);
        painter.setFont(font());
        for (int column = 0; column < model_.ColumnCount(); ++column)
            paintCell(painter,
                      QRect(columnStarts_[static_cast<std::size_t>(column)], 0, model_.ColumnWidth(column),
                            headerHeight),
                      model_.Cell(0, column));
    }
    headerColumn_ = QPixmap();
    const QSize columnSize(headerWidth, rowStarts_.back() - headerHeight);
    if (!columnSize.isEmpty()) {
        headerColumn_ = BlankPixmap(columnSize, ratio);
        QPainter painter(&headerColumn_);
        painter.setFont(font());
        for (int row = 1; row < model_.RowCount(); ++row)
            paintCell(painter,
                      QRect(0, rowStarts_[static_cast<std::size_t>(row)] - headerHeight, headerWidth,
                            model_.RowHeight(row)),
                      model_.Cell(row, 0));
    }
}

void ArrayGrid::DrawCellText(QPainter& painter, const QRect& cell, const GridCell& content) {
    if (content.text.empty()) return;
    const LaidOutText& text = TextFor(content.text);
    if (text.blank) return;
    const QColor colour = ToQColor(content.textColour);
    if (painter.pen().color() != colour) painter.setPen(colour);
    const QRect inside = InsideGridLines(cell);
    const QPoint topLeft(inside.x() + (inside.width() - text.size.width()) / 2,
                         inside.y() + (inside.height() - text.size.height()) / 2);
    // A text wider than its cell shows its middle, cut at the cell's edges, as the cells beside it do.
    const bool overflows = text.size.width() > inside.width() || text.size.height() > inside.height();
    if (overflows) painter.setClipRect(inside);
    painter.drawStaticText(topLeft, text.glyphs);
    if (overflows) painter.setClipping(false);
}

const ArrayGrid::LaidOutText& ArrayGrid::TextFor(const std::string& text) {
    if (const auto found = texts_.find(text); found != texts_.end()) return found->second;
    if (texts_.size() >= kMaxLaidOutTexts) texts_.clear();
    LaidOutText laidOut;
    const QString shown = QString::fromStdString(text);
    laidOut.blank = shown.trimmed().isEmpty();
    laidOut.glyphs.setTextFormat(Qt::PlainText);
    laidOut.glyphs.setText(shown);
    laidOut.glyphs.prepare(QTransform(), font());
    const QSizeF size = laidOut.glyphs.size();
    laidOut.size =
        QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
    return texts_.emplace(text, std::move(laidOut)).first->second;
}

void ArrayGrid::resizeEvent(QResizeEvent*) {
    UpdateScrollBars();
}

void ArrayGrid::scrollContentsBy(int, int) {
    // The headers stay while the cells move, so the whole viewport is painted again.
    viewport()->update();
}

void ArrayGrid::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        texts_.clear();
        headersStale_ = true;
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(event);
}

}  // namespace nimbra
