/*
 * Holds the grid's cells in one row-major vector, next to the row and column counts and the
 * per-row heights and per-column widths. Every count change goes through Resize, which keeps the
 * remaining cells at their row and column and gives new rows and columns the size of the last old
 * one. Cell writes go through Find, which gives null outside the grid, so such writes do nothing.
 * Reads outside the grid get one shared empty cell instead.
 */
#include "views/array/grid_model.h"

#include <algorithm>
#include <numeric>

namespace nimbra {

namespace {

// Returned by reference for every read outside the grid, so it lives as long as the program.
const GridCell kOutsideCell{};

// New entries copy the last size, or 0 from empty: {20, 30} grown to 4 gives {20, 30, 30, 30}.
void ResizeSizes(std::vector<int>& sizes, int count) {
    const int last = sizes.empty() ? 0 : sizes.back();
    sizes.resize(static_cast<std::size_t>(count), last);
}

}  // namespace

void GridModel::SetRowCount(int rows) {
    Resize(std::max(rows, 0), columns_);
}

void GridModel::SetColumnCount(int columns) {
    Resize(rows_, std::max(columns, 0));
}

void GridModel::Resize(int rows, int columns) {
    // A new column count shifts where every row starts, so kept cells are moved to row × columns +
    // column; with 3 columns cut to 2, cell (1,1) moves from index 4 to 3.
    if (columns != columns_) {
        std::vector<GridCell> moved(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
        const int keptRows = std::min(rows, rows_);
        const int keptColumns = std::min(columns, columns_);
        for (int row = 0; row < keptRows; ++row)
            for (int column = 0; column < keptColumns; ++column)
                moved[static_cast<std::size_t>(row * columns + column)] =
                    std::move(cells_[static_cast<std::size_t>(row * columns_ + column)]);
        cells_ = std::move(moved);
    } else {
        // With the same width, rows are added or dropped only at the end, so every kept cell stays
        // at its index.
        cells_.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    }
    // Set only after the copy, because the copy reads the old column count.
    rows_ = rows;
    columns_ = columns;
    ResizeSizes(rowHeights_, rows);
    ResizeSizes(columnWidths_, columns);
}

void GridModel::SetColumnWidth(int column, int pixels) {
    if (column >= 0 && column < columns_) columnWidths_[static_cast<std::size_t>(column)] = pixels;
}

void GridModel::SetRowHeight(int row, int pixels) {
    if (row >= 0 && row < rows_) rowHeights_[static_cast<std::size_t>(row)] = pixels;
}

int GridModel::ColumnWidth(int column) const {
    return column >= 0 && column < columns_ ? columnWidths_[static_cast<std::size_t>(column)] : 0;
}

int GridModel::RowHeight(int row) const {
    return row >= 0 && row < rows_ ? rowHeights_[static_cast<std::size_t>(row)] : 0;
}

int GridModel::TotalWidth() const {
    return std::accumulate(columnWidths_.begin(), columnWidths_.end(), 0);
}

int GridModel::TotalHeight() const {
    return std::accumulate(rowHeights_.begin(), rowHeights_.end(), 0);
}

GridCell* GridModel::Find(int row, int column) {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return nullptr;
    return &cells_[static_cast<std::size_t>(row * columns_ + column)];
}

void GridModel::SetCellColours(int row, int column, Rgb background, Rgb textColour) {
    if (GridCell* cell = Find(row, column)) {
        cell->background = background;
        cell->textColour = textColour;
    }
}

void GridModel::SetItemText(int row, int column, std::string text) {
    if (GridCell* cell = Find(row, column)) cell->text = std::move(text);
}

void GridModel::SetItemBackground(int row, int column, Rgb background) {
    if (GridCell* cell = Find(row, column)) cell->background = background;
}

void GridModel::SetItemTextColour(int row, int column, Rgb textColour) {
    if (GridCell* cell = Find(row, column)) cell->textColour = textColour;
}

const GridCell& GridModel::Cell(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return kOutsideCell;
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
}

void GridModel::DeleteAllItems() {
    rows_ = 0;
    columns_ = 0;
    cells_.clear();
    columnWidths_.clear();
    rowHeights_.clear();
}

}  // namespace nimbra
