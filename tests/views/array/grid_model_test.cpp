/*
 * Tests GridModel's cell storage and sizing. Each test builds the same 2 × 3 grid through
 * TwoByThree, then changes its counts, writes outside it or clears it, and reads back text,
 * colours, widths, heights and totals. A cell added by growing starts with empty text, a white
 * background and black text. A column or row added takes the size of the last one.
 */
#include "views/array/grid_model.h"

#include <gtest/gtest.h>

#include "tests/views/array/array_analysis_test_support.h"

namespace nimbra {
namespace {

constexpr Rgb kGrey{100, 100, 100};

// Only column 2 and row 1 get a size, so every other width and height stays 0; the totals below
// rely on this (width 0 + 0 + 25, height 0 + 30).
GridModel TwoByThree() {
    GridModel grid;
    grid.SetRowCount(2);
    grid.SetColumnCount(3);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            grid.SetItemText(row, column, std::to_string(row * 10 + column));
            grid.SetCellColours(row, column, kGrey, kWhite);
        }
    grid.SetColumnWidth(2, 25);
    grid.SetRowHeight(1, 30);
    return grid;
}

TEST(GridModel, ChangingTheCountsKeepsTheCellsThatRemain) {
    struct Case {
        const char* name;
        int rows;
        int columns;
    };
    const Case cases[] = {
        {"more columns", 2, 5},    {"more rows", 4, 3},
        {"fewer columns", 2, 2},   {"fewer rows and more columns", 1, 4},
        {"the same counts", 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridModel grid = TwoByThree();
        // Columns change before rows, so in the 1 × 4 case row 1 gains its fourth cell and is then
        // dropped.
        grid.SetColumnCount(c.columns);
        grid.SetRowCount(c.rows);
        ASSERT_EQ(grid.RowCount(), c.rows);
        ASSERT_EQ(grid.ColumnCount(), c.columns);
        for (int row = 0; row < c.rows; ++row)
            for (int column = 0; column < c.columns; ++column) {
                SCOPED_TRACE(::testing::Message() << row << ", " << column);
                const GridCell& cell = grid.Cell(row, column);
                // Only cells inside the old 2 × 3 keep what TwoByThree gave them; every other one
                // must read as a new cell.
                if (row < 2 && column < 3) {
                    EXPECT_EQ(cell.text, std::to_string(row * 10 + column));
                    EXPECT_EQ(cell.background, kGrey);
                    EXPECT_EQ(cell.textColour, kWhite);
                } else {
                    EXPECT_EQ(cell.text, "");
                    EXPECT_EQ(cell.background, kWhite);
                    EXPECT_EQ(cell.textColour, kBlack);
                }
            }
    }
}

TEST(GridModel, NewColumnsAndRowsAreAsLargeAsTheLastOne) {
    GridModel grid = TwoByThree();
    grid.SetColumnCount(5);
    grid.SetRowCount(3);
    EXPECT_EQ(grid.ColumnWidth(3), 25);
    EXPECT_EQ(grid.ColumnWidth(4), 25);
    EXPECT_EQ(grid.RowHeight(2), 30);
    EXPECT_EQ(grid.TotalWidth(), 0 + 0 + 25 + 25 + 25);
    EXPECT_EQ(grid.TotalHeight(), 0 + 30 + 30);
    // Shrinking forgets a size, so growing again copies the new last one.
    grid.SetColumnCount(1);
    grid.SetColumnCount(2);
    // The 0 is column 0's width, not the 25 that column 2 had before the shrink.
    EXPECT_EQ(grid.ColumnWidth(1), 0);
}

TEST(GridModel, CellsOutsideTheGridAreIgnored) {
    GridModel grid = TwoByThree();
    for (const auto& [row, column] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 3}}) {
        SCOPED_TRACE(::testing::Message() << row << ", " << column);
        grid.SetItemText(row, column, "x");
        grid.SetCellColours(row, column, kBlack, kBlack);
        grid.SetItemBackground(row, column, kBlack);
        grid.SetItemTextColour(row, column, kBlack);
        // Reading outside the grid gives a cell with empty text and a white background instead of
        // failing.
        EXPECT_EQ(grid.Cell(row, column).text, "");
        EXPECT_EQ(grid.Cell(row, column).background, kWhite);
    }
    for (const int outside : {-1, 3}) grid.SetColumnWidth(outside, 99);
    for (const int outside : {-1, 2}) grid.SetRowHeight(outside, 99);
    // Sizes outside the grid read as 0, and totals still at 25 and 30 show that none of the writes
    // above landed inside it.
    EXPECT_EQ(grid.ColumnWidth(3), 0);
    EXPECT_EQ(grid.RowHeight(-1), 0);
    EXPECT_EQ(grid.TotalWidth(), 25);
    EXPECT_EQ(grid.TotalHeight(), 30);
    // A negative count becomes 0 rows.
    grid.SetRowCount(-3);
    EXPECT_EQ(grid.RowCount(), 0);
}

TEST(GridModel, DeletingAllItemsLeavesNoCells) {
    GridModel grid = TwoByThree();
    grid.DeleteAllItems();
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_EQ(grid.ColumnCount(), 0);
    EXPECT_EQ(grid.TotalWidth(), 0);
    grid.SetRowCount(1);
    grid.SetColumnCount(1);
    EXPECT_EQ(grid.Cell(0, 0).text, "");
    // After clearing there is no last column to copy, so the new column is 0 wide.
    EXPECT_EQ(grid.ColumnWidth(0), 0);
}

}  // namespace
}  // namespace nimbra
