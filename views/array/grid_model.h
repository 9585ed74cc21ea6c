#pragma once

#include <string>
#include <vector>

#include "palette/rgb.h"

namespace nimbra {

struct GridCell {
    std::string text;
    Rgb background = kWhite;
    Rgb textColour = kBlack;
};

// The cells of the array grid: texts, colours, column widths and row heights, with the operations the
// array view performs on its grid. Row 0 and column 0 are the fixed headers. Plain data, so that the
// refresh thread fills one and the window paints a copy of it.
class GridModel {
  public:
    // Changing a count keeps the contents of the cells that remain; new cells are white and empty,
    // new columns and rows are as wide and as high as the last existing one (0 when there is none).
    void SetRowCount(int rows);
    void SetColumnCount(int columns);
    int RowCount() const { return rows_; }
    int ColumnCount() const { return columns_; }

    void SetColumnWidth(int column, int pixels);
    void SetRowHeight(int row, int pixels);
    // 0 for a column or row that does not exist.
    int ColumnWidth(int column) const;
    int RowHeight(int row) const;
    // The pixel size of all columns and all rows together.
    int TotalWidth() const;
    int TotalHeight() const;

    // Cell operations ignore a cell outside the grid.
    void SetCellColours(int row, int column, Rgb background, Rgb textColour);
    void SetItemText(int row, int column, std::string text);
    void SetItemBackground(int row, int column, Rgb background);
    void SetItemTextColour(int row, int column, Rgb textColour);
    // The cell, or a white empty one for a cell outside the grid.
    const GridCell& Cell(int row, int column) const;

    // Afterwards the grid has no rows or columns.
    void DeleteAllItems();

  private:
    GridCell* Find(int row, int column);
    void Resize(int rows, int columns);

    int rows_ = 0;
    int columns_ = 0;
    std::vector<GridCell> cells_;  // row-major, columns_ per row
    std::vector<int> columnWidths_;
    std::vector<int> rowHeights_;
};

}  // namespace nimbra
