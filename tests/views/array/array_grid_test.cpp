/*
 * Drives an ArrayGrid widget on screen and checks the grab of its viewport, pixel by pixel,
 * against what a GridModel asks for. LaidOutModel builds models shaped like the array view's, with
 * header row and column 0. AxisCells maps each viewport pixel to a cell and a grid-line flag,
 * keeping the headers fixed and moving later cells by the scroll offset. ExpectedPixels combines
 * the two axes into an expected colour, or none for lines and text cells. The grid is created
 * fresh before each test function. Show resizes it, sets the model and waits for the first paint,
 * and PaintCount lets tests check when repaints happen and how many there are.
 */
#include "views/array/array_grid.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nimbra {
namespace {

// Upper bound, in milliseconds, for each QTRY wait on painting or scroll-bar visibility.
constexpr int kWaitMs = 10000;
constexpr Rgb kHeaderGrey{100, 100, 100};
constexpr Rgb kYellow{255, 255, 0};
// No model colour here is magenta, so any magenta pixel must come from the hook.
const QColor kMagenta(255, 0, 255);
// Where there are no cells the grid shows white.
const QColor kOutsideCells(255, 255, 255);

QColor ToQColor(Rgb colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

// Every data cell of the grids below has a background of its own, unlike the headers, white, the grid
// lines and the hook's magenta.
Rgb DataBackground(int row, int column) {
    // Red rises with the column and green with the row; for example, row 1, column 1 gives (26,
    // 37, 200). Even at column 32 red is only 212, so the values stay in a byte. The blue of 200
    // keeps them apart from the grey headers.
    return {static_cast<std::uint8_t>(20 + 6 * column), static_cast<std::uint8_t>(30 + 7 * row), 200};
}

// Zero-padded to two digits, so 7 becomes "07".
std::string TwoDigits(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

// Laid out as the array view lays out its grid: square cells, headers numbered in white on grey, a white
// empty corner, and data cells without text.
GridModel LaidOutModel(int dataColumns, int dataRows, int cellSize) {
    GridModel model;
    model.SetColumnCount(dataColumns + 1);
    model.SetRowCount(dataRows + 1);
    for (int column = 0; column <= dataColumns; ++column) model.SetColumnWidth(column, cellSize);
    for (int row = 0; row <= dataRows; ++row) model.SetRowHeight(row, cellSize);
    for (int column = 1; column <= dataColumns; ++column) {
        model.SetItemText(0, column, TwoDigits(column));
        model.SetCellColours(0, column, kHeaderGrey, kWhite);
    }
    for (int row = 1; row <= dataRows; ++row) {
        model.SetItemText(row, 0, TwoDigits(row));
        model.SetCellColours(row, 0, kHeaderGrey, kWhite);
        for (int column = 1; column <= dataColumns; ++column)
            model.SetItemBackground(row, column, DataBackground(row, column));
    }
    return model;
}

// Header backgrounds that differ per row and column, without texts, so that every header pixel tells
// which header it belongs to.
void MarkHeaders(GridModel& model) {
    for (int column = 1; column < model.ColumnCount(); ++column) {
        model.SetItemText(0, column, "");
        model.SetItemBackground(0, column, {100, 100, static_cast<std::uint8_t>(100 + 3 * column)});
    }
    for (int row = 1; row < model.RowCount(); ++row) {
        model.SetItemText(row, 0, "");
        model.SetItemBackground(row, 0, {100, static_cast<std::uint8_t>(100 + 3 * row), 100});
    }
}

// Where the model's cells fall along one axis of the viewport, for each pixel: the cell (-1 beyond the
// last one) and whether it is the cell's last pixel, where its grid line runs. The header (cell 0) stays
// in place; the cells after it move by `scrolled`.
struct AxisCells {
    // A pixel inside cell 0 maps to itself; any later pixel maps to pixel + `scrolled`. That sum
    // is never below sizes[0], so the header is never hit again. With sizes of 21 and a scroll of
    // 10, pixel 25 maps to position 35, inside cell 1 (21 to 41) and off its line at 41. Past the
    // last cell, the pixel gets −1 and `false`, so both vectors stay one entry per pixel.
    AxisCells(const std::vector<int>& sizes, int length, int scrolled) {
        for (int pixel = 0; pixel < length; ++pixel) {
            const int position = sizes.empty() || pixel < sizes[0] ? pixel : pixel + scrolled;
            int found = -1;
            int start = 0;
            for (std::size_t index = 0; index < sizes.size() && found < 0; ++index) {
                if (position >= start && position < start + sizes[index]) {
                    found = static_cast<int>(index);
                    onGridLine.push_back(position == start + sizes[index] - 1);
                }
                start += sizes[index];
            }
            if (found < 0) onGridLine.push_back(false);
            cell.push_back(found);
        }
    }
    std::vector<int> cell;
    std::vector<bool> onGridLine;
};

// The colours the model asks for in a viewport of `area` scrolled by `scrolled`.
class ExpectedPixels {
  public:
    // Keeps a reference to `model`, so the model must outlive this object.
    ExpectedPixels(const GridModel& model, QPoint scrolled, QSize area)
        : model_(model),
          columns_(Sizes(model, true), area.width(), scrolled.x()),
          rows_(Sizes(model, false), area.height(), scrolled.y()) {}

    // Nothing where a grid line or a text is drawn.
    std::optional<QColor> At(QPoint pixel) const {
        const std::size_t x = static_cast<std::size_t>(pixel.x());
        const std::size_t y = static_cast<std::size_t>(pixel.y());
        const int column = columns_.cell[x];
        const int row = rows_.cell[y];
        // Tested before the line check, so pixels past the last cell must be white even next to
        // header rows.
        if (column < 0 || row < 0) return kOutsideCells;
        if (columns_.onGridLine[x] || rows_.onGridLine[y] || !model_.Cell(row, column).text.empty())
            return std::nullopt;
        return ToQColor(model_.Cell(row, column).background);
    }

  private:
    static std::vector<int> Sizes(const GridModel& model, bool columns) {
        std::vector<int> sizes;
        for (int index = 0; index < (columns ? model.ColumnCount() : model.RowCount()); ++index)
            sizes.push_back(columns ? model.ColumnWidth(index) : model.RowHeight(index));
        return sizes;
    }

    const GridModel& model_;
    AxisCells columns_;
    AxisCells rows_;
};

QImage Shown(ArrayGrid& grid) {
    return grid.viewport()->grab().toImage();
}

QPoint Scrolled(ArrayGrid& grid) {
    return {grid.horizontalScrollBar()->value(), grid.verticalScrollBar()->value()};
}

// Compares every pixel of the viewport with the model; the first difference, or an empty text.
QString FirstWrongPixel(ArrayGrid& grid) {
    const QImage image = Shown(grid);
    const QPoint scrolled = Scrolled(grid);
    const ExpectedPixels expectedPixels(grid.Model(), scrolled, image.size());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const std::optional<QColor> expected = expectedPixels.At({x, y});
            if (expected && image.pixelColor(x, y) != *expected)
                return QStringLiteral("pixel (%1, %2) scrolled by (%3, %4) is %5, not %6")
                    .arg(x)
                    .arg(y)
                    .arg(scrolled.x())
                    .arg(scrolled.y())
                    .arg(image.pixelColor(x, y).name(), expected->name());
        }
    }
    return {};
}

// A cell's pixels inside its grid lines, in viewport coordinates of an unscrolled grid.
QRect InsideCell(const GridModel& model, int row, int column) {
    int x = 0;
    int y = 0;
    for (int before = 0; before < column; ++before) x += model.ColumnWidth(before);
    for (int before = 0; before < row; ++before) y += model.RowHeight(before);
    return {x, y, model.ColumnWidth(column) - 1, model.RowHeight(row) - 1};
}

// Compares the top-left pixel inside every cell of an unscrolled grid with the cell's background: a short
// text in the middle leaves it alone, so this sees the cells FirstWrongPixel passes over.
QString FirstWrongCornerPixel(ArrayGrid& grid) {
    const QImage image = Shown(grid);
    const GridModel& model = grid.Model();
    for (int row = 0; row < model.RowCount(); ++row) {
        for (int column = 0; column < model.ColumnCount(); ++column) {
            const QPoint corner = InsideCell(model, row, column).topLeft();
            const QColor expected = ToQColor(model.Cell(row, column).background);
            // Cells that lie wholly outside the viewport are skipped.
            if (image.rect().contains(corner) && image.pixelColor(corner) != expected)
                return QStringLiteral("cell (%1, %2) shows %3, not %4")
                    .arg(row)
                    .arg(column)
                    .arg(image.pixelColor(corner).name(), expected.name());
        }
    }
    return {};
}

int CountPixels(const QImage& image, const QRect& area, const QColor& colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += image.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

// The sum of the absolute RGB channel differences.
int Distance(const QColor& left, const QColor& right) {
    return std::abs(left.red() - right.red()) + std::abs(left.green() - right.green()) +
           std::abs(left.blue() - right.blue());
}

// Glyph edges blend the text into the background; a pixel nearer the text colour is mostly text.
int CountTextPixels(const QImage& image, const QRect& area, const QColor& text, const QColor& background) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count +=
                Distance(image.pixelColor(x, y), text) < Distance(image.pixelColor(x, y), background) ? 1 : 0;
    return count;
}

bool SameModel(const GridModel& left, const GridModel& right) {
    if (left.RowCount() != right.RowCount() || left.ColumnCount() != right.ColumnCount()) return false;
    for (int row = 0; row < left.RowCount(); ++row) {
        if (left.RowHeight(row) != right.RowHeight(row)) return false;
        for (int column = 0; column < left.ColumnCount(); ++column) {
            const GridCell& a = left.Cell(row, column);
            const GridCell& b = right.Cell(row, column);
            if (a.text != b.text || a.background != b.background || a.textColour != b.textColour ||
                left.ColumnWidth(column) != right.ColumnWidth(column))
                return false;
        }
    }
    return true;
}

}  // namespace

class ArrayGridTest : public QObject {
    Q_OBJECT

  private slots:
    // QtTest calls init before and cleanup after each test function and each data row, so no run
    // sees another's grid, hook or paint count.
    void init() { grid_ = std::make_unique<ArrayGrid>(); }
    void cleanup() { grid_.reset(); }

    void cellsShowTheirColours_data() {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<int>>("heights");
        // 33 widths and 19 heights are 32 × 18 data cells plus the header column and row.
        QTest::newRow("32 x 18 cells of 21 pixels") << QList<int>(33, 21) << QList<int>(19, 21);
        QTest::newRow("10 x 10 cells of 40 pixels") << QList<int>(11, 40) << QList<int>(11, 40);
        QTest::newRow("no cells") << QList<int>{} << QList<int>{};
        QTest::newRow("only the corner") << QList<int>{21} << QList<int>{21};
        QTest::newRow("headers without data rows") << QList<int>{21, 21, 21} << QList<int>{21};
        QTest::newRow("uneven columns and rows")
            << QList<int>{21, 15, 30, 21, 9, 2} << QList<int>{25, 21, 12, 33};
    }

    void cellsShowTheirColours() {
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, heights);
        // The cells are laid out at size 0 and then given the row's widths and heights one by one.
        GridModel model =
            LaidOutModel(static_cast<int>(widths.size()) - 1, static_cast<int>(heights.size()) - 1, 0);
        for (int column = 0; column < widths.size(); ++column) model.SetColumnWidth(column, widths[column]);
        for (int row = 0; row < heights.size(); ++row) model.SetRowHeight(row, heights[row]);
        // Larger than the cells, so that the viewport also shows where there are none.
        Show(model, QSize(model.TotalWidth() + 17, model.TotalHeight() + 9));

        const QString wrong = FirstWrongPixel(*grid_);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void textsShowInTheirColours() {
        // A two-character text sits in the middle of the cell, which leaves the top-left pixel at
        // the background. Five or more pixels nearer yellow than the background show that the text
        // was drawn.
        GridModel model = LaidOutModel(4, 3, 21);
        model.SetItemText(1, 1, "88");
        model.SetItemTextColour(1, 1, kYellow);
        // Wider than its cell: it must not spill into the cells beside it.
        model.SetItemText(2, 2, "888888888");
        model.SetItemTextColour(2, 2, kYellow);
        Show(model, QSize(model.TotalWidth(), model.TotalHeight()));
        const QImage image = Shown(*grid_);

        const QRect dataCell = InsideCell(model, 1, 1);
        QCOMPARE(image.pixelColor(dataCell.topLeft()), ToQColor(DataBackground(1, 1)));
        QVERIFY(CountTextPixels(image, dataCell, ToQColor(kYellow), ToQColor(DataBackground(1, 1))) >= 5);

        for (const auto& [row, column] : {std::pair{0, 1}, std::pair{1, 0}}) {
            const QRect header = InsideCell(model, row, column);
            QCOMPARE(image.pixelColor(header.topLeft()), QColor(100, 100, 100));
            QCOMPARE(image.pixelColor(header.bottomRight()), QColor(100, 100, 100));
            QVERIFY(CountTextPixels(image, header, Qt::white, QColor(100, 100, 100)) >= 5);
        }
        const QRect corner = InsideCell(model, 0, 0);
        // The corner cell has no text, so all of its pixels inside the lines must be white.
        QCOMPARE(CountPixels(image, corner, Qt::white), corner.width() * corner.height());

        QVERIFY(CountTextPixels(image, InsideCell(model, 2, 2), ToQColor(kYellow),
                                ToQColor(DataBackground(2, 2))) >= 5);
        // The cells either side of the nine-character text keep every pixel at their background,
        // which shows the text was cut at its own cell.
        for (const auto& [row, column] : {std::pair{2, 1}, std::pair{2, 3}}) {
            const QRect beside = InsideCell(model, row, column);
            QCOMPARE(CountPixels(image, beside, ToQColor(DataBackground(row, column))),
                     beside.width() * beside.height());
        }
    }

    void hookDrawsLastInViewportCoordinates() {
        // Marks in a data cell and in a row header, at fixed viewport pixels.
        const QList<QPoint> marks{{5 * 21 + 8, 4 * 21 + 8}, {8, 3 * 21 + 8}};
        std::uint64_t hookCalls = 0;
        grid_->SetAfterPaintHook([&](QPainter& painter) {
            ++hookCalls;
            for (const QPoint& mark : marks) painter.fillRect(QRect(mark, QSize(3, 3)), kMagenta);
        });
        GridModel model = LaidOutModel(30, 20, 21);
        // Without header texts, the pixel beside the header mark has an expected colour and is not
        // skipped.
        MarkHeaders(model);
        Show(model, QSize(300, 200));

        for (const QPoint scroll : {QPoint(0, 0), QPoint(2 * 21, 3 * 21 + 5)}) {
            grid_->horizontalScrollBar()->setValue(scroll.x());
            grid_->verticalScrollBar()->setValue(scroll.y());
            QCOMPARE(Scrolled(*grid_), scroll);
            const QImage image = Shown(*grid_);
            for (const QPoint& mark : marks) {
                QCOMPARE(image.pixelColor(mark), kMagenta);
                QCOMPARE(image.pixelColor(mark + QPoint(2, 2)), kMagenta);
                // Beside the mark the cells show, scrolled.
                const QPoint beside = mark + QPoint(4, 0);
                // Four pixels to the right is clear of the 3-pixel mark and, for both scroll
                // offsets, clear of any grid line. That is why `expected` must have a value.
                const std::optional<QColor> expected = ExpectedPixels(model, scroll, image.size()).At(beside);
                QVERIFY(expected.has_value());
                QCOMPARE(image.pixelColor(beside), *expected);
            }
        }
        // The hook runs once for each paint the grid counts.
        QCOMPARE(hookCalls, grid_->PaintCount());
    }

    void scrollBarsOnlyWhenTheCellsDoNotFit_data() {
        QTest::addColumn<int>("dataColumns");
        QTest::addColumn<int>("dataRows");
        QTest::addColumn<bool>("across");
        QTest::addColumn<bool>("down");
        // 32 × 18 data cells plus headers at 21 pixels fill exactly the 693 × 399 given to Show.
        QTest::newRow("fits exactly") << 32 << 18 << false << false;
        QTest::newRow("too wide") << 40 << 10 << true << false;
        QTest::newRow("too high") << 10 << 25 << false << true;
        QTest::newRow("too wide and too high") << 40 << 25 << true << true;
    }

    void scrollBarsOnlyWhenTheCellsDoNotFit() {
        QFETCH(int, dataColumns);
        QFETCH(int, dataRows);
        QFETCH(bool, across);
        QFETCH(bool, down);
        Show(LaidOutModel(dataColumns, dataRows, 21), QSize(33 * 21, 19 * 21));
        QTRY_COMPARE_WITH_TIMEOUT(grid_->horizontalScrollBar()->isVisible(), across, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(grid_->verticalScrollBar()->isVisible(), down, kWaitMs);
        // Scrolled to the end, the last cells end at the viewport's edge.
        if (across)
            QCOMPARE(grid_->viewport()->width() + grid_->horizontalScrollBar()->maximum(),
                     (dataColumns + 1) * 21);
        if (down)
            QCOMPARE(grid_->viewport()->height() + grid_->verticalScrollBar()->maximum(),
                     (dataRows + 1) * 21);
    }

    void scrollingMovesTheDataUnderFixedHeaders_data() {
        QTest::addColumn<QPoint>("scroll");
        QTest::newRow("whole cells") << QPoint(2 * 21, 3 * 21);
        QTest::newRow("part of a cell") << QPoint(10, 5);
        // Both values are far beyond the range, so the scroll bars end at their maximum.
        QTest::newRow("to the end") << QPoint(1000000, 1000000);
    }

    void scrollingMovesTheDataUnderFixedHeaders() {
        QFETCH(QPoint, scroll);
        GridModel model = LaidOutModel(30, 20, 21);
        MarkHeaders(model);
        Show(model, QSize(300, 200));
        QTRY_VERIFY_WITH_TIMEOUT(grid_->horizontalScrollBar()->isVisible(), kWaitMs);
        QVERIFY(grid_->verticalScrollBar()->isVisible());

        grid_->horizontalScrollBar()->setValue(scroll.x());
        grid_->verticalScrollBar()->setValue(scroll.y());
        QVERIFY(Scrolled(*grid_) != QPoint(0, 0));
        const QString wrong = FirstWrongPixel(*grid_);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void setModelRepaintsOnceWithTheLastModel() {
        GridModel model = LaidOutModel(32, 18, 21);
        Show(model, QSize(model.TotalWidth(), model.TotalHeight()));
        // Lets any paints still pending land before `before` is read.
        QCoreApplication::processEvents();
        const std::uint64_t before = grid_->PaintCount();

        // Twenty models are set in a row without the event loop running. No paint may happen
        // during them, then exactly one paint, and the pixels must match the model as it stands
        // after step 20.
        for (int step = 1; step <= 20; ++step) {
            for (int row = 1; row <= 18; ++row)
                for (int column = 1; column <= 32; ++column)
                    model.SetItemBackground(row, column, DataBackground(row, (column + step) % 33));
            grid_->SetModel(model);
        }
        QCOMPARE(grid_->PaintCount(), before);
        QTRY_VERIFY_WITH_TIMEOUT(grid_->PaintCount() > before, kWaitMs);
        QCoreApplication::processEvents();
        QCOMPARE(grid_->PaintCount(), before + 1);

        const QString wrong = FirstWrongPixel(*grid_);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void changesShowAtTheNextPaint_data() {
        QTest::addColumn<int>("change");
        QTest::newRow("a data cell's background") << 0;
        QTest::newRow("a header's background") << 1;
        QTest::newRow("a header's text removed") << 2;
        QTest::newRow("the cell size") << 3;
        QTest::newRow("more columns and rows") << 4;
    }

    void changesShowAtTheNextPaint() {
        QFETCH(int, change);
        GridModel model = LaidOutModel(10, 6, 21);
        Show(model, QSize(400, 300));
        QVERIFY(FirstWrongPixel(*grid_).isEmpty());

        // Case 2 clears header texts so those headers are checked in full. Case 4 adds 3 data
        // columns and 2 data rows whose headers have no text. FirstWrongCornerPixel covers the
        // headers that still have text.
        switch (change) {
            case 0:
                model.SetItemBackground(3, 4, {1, 2, 3});
                break;
            case 1:
                model.SetItemBackground(0, 5, {1, 2, 3});
                model.SetItemBackground(2, 0, {4, 5, 6});
                break;
            case 2:
                model.SetItemText(0, 5, "");
                model.SetItemText(2, 0, "");
                break;
            case 3:
                for (int column = 0; column < model.ColumnCount(); ++column) model.SetColumnWidth(column, 30);
                for (int row = 0; row < model.RowCount(); ++row) model.SetRowHeight(row, 30);
                break;
            case 4:
                model.SetColumnCount(14);
                model.SetRowCount(9);
                for (int row = 1; row < 9; ++row)
                    for (int column = 1; column < 14; ++column)
                        model.SetItemBackground(row, column, DataBackground(row, column));
                break;
        }
        const std::uint64_t before = grid_->PaintCount();
        grid_->SetModel(model);
        QTRY_VERIFY_WITH_TIMEOUT(grid_->PaintCount() > before, kWaitMs);
        const QString wrong = FirstWrongPixel(*grid_);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        const QString wrongCorner = FirstWrongCornerPixel(*grid_);
        QVERIFY2(wrongCorner.isEmpty(), qPrintable(wrongCorner));
    }

    void userCannotEdit() {
        GridModel model = LaidOutModel(8, 5, 21);
        model.SetItemText(2, 3, "42");
        Show(model, QSize(model.TotalWidth(), model.TotalHeight()));
        // Keyboard focus goes to the grid so that the key clicks below reach it.
        grid_->setFocus();
        const QPoint cell = InsideCell(model, 2, 3).center();

        QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, cell);
        for (const Qt::Key key : {Qt::Key_F2, Qt::Key_5, Qt::Key_Return, Qt::Key_Delete, Qt::Key_Backspace})
            QTest::keyClick(grid_.get(), key);
        QTest::keyClicks(grid_.get(), "17");
        QCoreApplication::processEvents();

        // The clicks, the double-click and the keys must neither change the model nor open a
        // line-edit editor.
        QVERIFY(SameModel(grid_->Model(), model));
        QVERIFY(grid_->findChildren<QLineEdit*>().isEmpty());
        const QString wrong = FirstWrongPixel(*grid_);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

  private:
    // The widget is sized and given its model before it is shown. Show then waits until it is
    // exposed and has painted at least once, so the grabs that follow see the model.
    void Show(const GridModel& model, QSize size) {
        grid_->resize(size);
        grid_->SetModel(model);
        grid_->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
        QTRY_VERIFY_WITH_TIMEOUT(grid_->PaintCount() > 0, kWaitMs);
    }

    std::unique_ptr<ArrayGrid> grid_;
};

}  // namespace nimbra

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because
// ArrayGridTest, a Q_OBJECT, is declared in this .cpp.
QTEST_MAIN(nimbra::ArrayGridTest)
#include "array_grid_test.moc"
