/*
 * Sizes the array view's grid as square cells that fit the fixed grid area together with one
 * header row and one header column, and numbers the headers in white on grey.
 */
#include <cstdio>

#include "views/array/array_analysis.h"

namespace nimbra {

namespace {

constexpr Rgb kHeaderBackground{100, 100, 100};

std::string HeaderText(int number) {
    char text[16];
    // %02d pads to two digits: 7 gives "07", while 123 stays "123".
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

}  // namespace

std::int32_t CellSize(std::int32_t gridWidth, std::int32_t gridHeight, std::int32_t columns,
                      std::int32_t rows) {
    if (gridWidth < 0 || gridHeight < 0 || columns < 0 || rows < 0) return 0;
    // The header column and row count as cells: for 600 × 400 with 11 columns and 9 rows, 600 / 12
    // = 50 and 50 × 10 = 500 > 400, so the size is 400 / 10 = 40.
    const std::int64_t widthFit = std::int64_t{gridWidth} / (std::int64_t{columns} + 1);
    if (widthFit * (std::int64_t{rows} + 1) > gridHeight)
        return static_cast<std::int32_t>(std::int64_t{gridHeight} / (std::int64_t{rows} + 1));
    return static_cast<std::int32_t>(widthFit);
}

void ArrayAnalysis::LayoutGrid() {
    grid_.SetColumnCount(columns_ + 1);
    grid_.SetRowCount(rows_ + 1);
    const std::int32_t size = CellSize(kArrayGridWidth, kArrayGridHeight, columns_, rows_);
    for (int row = 0; row <= rows_; ++row) {
        for (int column = 0; column <= columns_; ++column) {
            grid_.SetColumnWidth(column, size);
            // Every cell starts white on black, including the corner cell (0, 0), which gets no
            // text.
            grid_.SetCellColours(row, column, kWhite, kBlack);
        }
        grid_.SetRowHeight(row, size);
    }
    for (int column = 1; column <= columns_; ++column) {
        grid_.SetItemText(0, column, HeaderText(column));
        grid_.SetCellColours(0, column, kHeaderBackground, kWhite);
    }
    for (int row = 1; row <= rows_; ++row) {
        grid_.SetItemText(row, 0, HeaderText(row));
        grid_.SetCellColours(row, 0, kHeaderBackground, kWhite);
    }
    plotWidth_ = size * columns_;
    plotHeight_ = size * rows_;
    plotLeft_ = grid_.ColumnWidth(0);
    plotTop_ = grid_.RowHeight(0);
}

}  // namespace nimbra
