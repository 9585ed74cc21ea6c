/*
 * Renders a TuningHeatMap into images at several sizes and checks their pixels: cell colours,
 * square cell geometry, the legend bar, the frame around framed nodes, numbers drawn, shrunk or
 * left out, and row and column labels. The tests find where things are through the widget's own
 * CellRect and LegendBar, then sample colours over rectangles with All and Count. One widget
 * serves every test, and init() shows DeltaMap again before each one, so a test that shows another
 * map leaves no trace.
 */
#include "views/tuning/tuning_heat_map.h"

#include <QImage>
#include <QtTest>
#include <functional>

namespace nimbra::tuning {
namespace {

// DeltaMap is 5 × 8, with the finger's peak, the dip and the framed node each in its own cell.
constexpr int kRows = 5;
constexpr int kColumns = 8;
constexpr int kFingerRow = 2;
constexpr int kFingerColumn = 3;
constexpr int kDipRow = 1;
constexpr int kDipColumn = 6;
constexpr int kFramedRow = 3;
constexpr int kFramedColumn = 1;
const QSize kLarge(640, 480);
const QSize kMedium(320, 240);  // cells where the numbers must be made smaller to fit
const QSize kSmall(160, 140);   // cells too small for their numbers

// Gives the row-major index, e.g. row 2, column 3 is 2 · 8 + 3 = 19.
std::size_t Node(int row, int column) {
    return static_cast<std::size_t>(row * kColumns + column);
}

// A delta map as a finger leaves it: noise of ±5 around zero, one node 500 up and one 500 down.
TuningMap DeltaMap() {
    TuningMap map;
    map.rows = kRows;
    map.columns = kColumns;
    map.firstRow = 2;
    map.firstColumn = 10;
    map.scale = MapScale::CentredOnZero;
    map.caption = "delta (counts)";
    // node % 11 − 5 runs from −5 to 5, tiny next to ±500, so on a centred scale these cells stay
    // near white.
    for (int node = 0; node < kRows * kColumns; ++node) map.values.emplace_back(node % 11 - 5);
    map.values[Node(kFingerRow, kFingerColumn)] = 500;
    map.values[Node(kDipRow, kDipColumn)] = -500;
    map.framed = {Node(kFramedRow, kFramedColumn)};
    return map;
}

// Every pixel of an area of the image that satisfies a test.
bool All(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!test(image.pixelColor(x, y))) return false;
    // An empty area returns false, so a rectangle that misses the image cannot pass.
    return !area.isEmpty();
}

// Returns the number of passing pixels, which is 0 for an empty area.
int Count(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test) {
    int found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixelColor(x, y))) ++found;
    return found;
}

// These colour tests allow a few units of slack rather than demanding exact primaries or pure
// white.
bool NearRed(QColor c) {
    return c.red() >= 250 && c.green() <= 5 && c.blue() <= 5;
}
bool NearBlue(QColor c) {
    return c.red() <= 5 && c.green() <= 5 && c.blue() >= 250;
}
bool NearWhite(QColor c) {
    return c.red() >= 245 && c.green() >= 245 && c.blue() >= 245;
}
bool Dark(QColor c) {
    return c.red() < 100 && c.green() < 100 && c.blue() < 100;
}
bool Black(QColor c) {
    return c.red() == 0 && c.green() == 0 && c.blue() == 0;
}

// The strip across the top of a cell, inside any frame and above the centred number.
QRect AboveText(const QRect& cell) {
    // For an 80-pixel cell this is 10 in from the left and top, 60 wide and 10 high.
    return {cell.left() + cell.width() / 8, cell.top() + cell.height() / 8, cell.width() * 3 / 4,
            cell.height() / 8};
}

// The middle of a cell, where its number is written.
QRect Middle(const QRect& cell) {
    // For an 80-pixel cell this is the middle 40 × 40.
    return cell.adjusted(cell.width() / 4, cell.height() / 4, -cell.width() / 4, -cell.height() / 4);
}

}  // namespace

class TuningHeatMapTest : public QObject {
    Q_OBJECT

  private slots:
    // QtTest calls init() before every test on this one object, so each test starts from DeltaMap
    // whatever the previous test showed.
    void init() { heatMap_.Show(DeltaMap()); }

    void fingerIsRedNoiseNearWhiteDipBlue() {
        const QImage image = Render(kLarge);
        // At ±500 the scale reaches its ends, so the peak is full red and the dip full blue across
        // the strip.
        QVERIFY(All(image, AboveText(Cell(kFingerRow, kFingerColumn)), NearRed));
        QVERIFY(All(image, AboveText(Cell(kDipRow, kDipColumn)), NearBlue));
        // These cells hold only noise values and stay near white.
        for (const auto& [row, column] : {std::pair{0, 0}, {4, 7}, {2, 2}, {1, 5}})
            QVERIFY2(All(image, AboveText(Cell(row, column)), NearWhite),
                     qPrintable(QString::number(column)));
    }

    void cellsAreSquareAndScaleWithTheWidget() {
        Render(kLarge);
        const QRect large = Cell(0, 0);
        Render(kSmall);
        const QRect small = Cell(0, 0);
        QCOMPARE(large.width(), large.height());
        QCOMPARE(small.width(), small.height());
        // Going from 640 × 480 down to 160 × 140 more than halves the cell.
        QVERIFY(large.width() > 2 * small.width());
        // Cells meet with no gap: the next one starts one pixel after this one ends.
        QCOMPARE(Cell(0, 1).left(), small.right() + 1);
        // A row past the last one has no cell.
        QCOMPARE(heatMap_.CellRect(kRows, 0), QRect());
    }

    void legendRunsFromBlueThroughWhiteToRed() {
        const QImage image = Render(kLarge);
        const QRect bar = heatMap_.LegendBar();
        QVERIFY(bar.width() >= kColumns);
        // Two pixel columns at each end and one at the centre are checked: blue at −500, white at
        // 0, red at 500.
        QVERIFY(All(image, QRect(bar.left(), bar.top(), 2, bar.height()), NearBlue));
        QVERIFY(All(image, QRect(bar.center().x(), bar.top(), 1, bar.height()), NearWhite));
        QVERIFY(All(image, QRect(bar.right() - 1, bar.top(), 2, bar.height()), NearRed));
        // The values are written under the bar.
        QVERIFY(Count(image, QRect(bar.left(), bar.bottom() + 1, bar.width(), 30), Dark) > 0);
    }

    void framedNodeHasItsBorderInTheFrameColour() {
        const QImage image = Render(kLarge);
        const QRect framed = Cell(kFramedRow, kFramedColumn);
        // Each edge is checked two pixels deep, and all four must be pure black.
        for (const QRect& edge : {QRect(framed.left(), framed.top(), framed.width(), 2),
                                  QRect(framed.left(), framed.bottom() - 1, framed.width(), 2),
                                  QRect(framed.left(), framed.top(), 2, framed.height()),
                                  QRect(framed.right() - 1, framed.top(), 2, framed.height())})
            QVERIFY(All(image, edge, Black));
        const QRect neighbour = Cell(kFramedRow, kFramedColumn + 1);
        // The neighbour's right edge is not all black, so the frame surrounds only the framed
        // cell.
        QVERIFY(!All(image, QRect(neighbour.right() - 1, neighbour.top(), 2, neighbour.height()), Black));
    }

    void numbersAppearInLargeCellsInAColourThatContrasts() {
        const QImage image = Render(kLarge);
        // Cell (0, 1) holds 1 − 5 = −4, a pale cell, so its number is dark. The full blue and full
        // red cells carry white numbers.
        QVERIFY(Count(image, Middle(Cell(0, 1)), Dark) > 0);
        QVERIFY(Count(image, Middle(Cell(kDipRow, kDipColumn)), NearWhite) > 0);
        QVERIFY(Count(image, Middle(Cell(kFingerRow, kFingerColumn)), NearWhite) > 0);
    }

    void numbersStayInsideTheirCells() {
        // At the medium size the number is shrunk to fit. The dip's leftmost and rightmost pixel
        // columns stay pure blue, so no white text reaches the cell edge.
        for (const QSize size : {kLarge, kMedium}) {
            const QImage image = Render(size);
            const QRect dip = Cell(kDipRow, kDipColumn);
            QVERIFY(Count(image, Middle(dip), NearWhite) > 0);
            QVERIFY(All(image, QRect(dip.left(), dip.top(), 1, dip.height()), NearBlue));
            QVERIFY(All(image, QRect(dip.right(), dip.top(), 1, dip.height()), NearBlue));
        }
    }

    void numbersAreLeftOutOfSmallCells() {
        const QImage image = Render(kSmall);
        // At 160 × 140 every plain cell is entirely near white, so no number was drawn. The
        // finger, dip and framed cells are skipped because their colour or frame is not white.
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                if (Node(row, column) != Node(kFingerRow, kFingerColumn) &&
                    Node(row, column) != Node(kDipRow, kDipColumn) &&
                    Node(row, column) != Node(kFramedRow, kFramedColumn))
                    QVERIFY(All(image, Cell(row, column), NearWhite));
    }

    void rowNumbersLeftAndColumnNumbersOnTop() {
        const QImage image = Render(kLarge);
        const QRect first = Cell(0, 0);
        // Something dark to the left of the first cell and above it means the row and column
        // numbers were drawn.
        QVERIFY(Count(image, QRect(0, first.top(), first.left(), first.height()), Dark) > 0);
        QVERIFY(Count(image, QRect(first.left(), 0, first.width(), first.top()), Dark) > 0);
    }

    // Every first, second, fifth or tenth column is numbered: the tenth always is.
    void columnNumbersThinOutWhenTheyDoNotFit() {
        // 40 columns in 420 pixels make cells narrower than the label 39.
        TuningMap wide;
        wide.rows = 2;
        wide.columns = 40;
        wide.values.assign(80, 0.0);
        heatMap_.Show(wide);
        const QImage image = Render(QSize(420, 160));
        QVERIFY(Cell(0, 0).width() < QFontMetrics(heatMap_.font()).horizontalAdvance("39"));
        // A 3-pixel strip centred over the column, from the top of the widget down to the cell.
        const auto aboveCentreOf = [&](int column) {
            const QRect cell = Cell(0, column);
            return QRect(cell.center().x() - 1, 0, 3, cell.top());
        };
        QVERIFY(Count(image, aboveCentreOf(0), Dark) > 0);
        // Column 1 carries no number while columns 0 and 10 do.
        QCOMPARE(Count(image, aboveCentreOf(1), Dark), 0);
        QVERIFY(Count(image, aboveCentreOf(10), Dark) > 0);
    }

    void emptyMapSaysSoInGrey() {
        heatMap_.Show(TuningMap{});
        const QImage image = Render(kLarge);
        // Equal channels below 200 rule out white, which also has equal channels.
        const auto grey = [](QColor c) {
            return c.red() < 200 && c.red() == c.green() && c.green() == c.blue();
        };
        QVERIFY(Count(image, image.rect(), grey) > 0);
        // An empty map has no cells.
        QCOMPARE(heatMap_.CellRect(0, 0), QRect());
    }

  private:
    QImage Render(QSize size) {
        // Resizes the widget and paints it into an image. RGB32 gives opaque pixels for the colour
        // tests.
        heatMap_.resize(size);
        return heatMap_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Takes the cell rectangle from the widget at its current size, so it follows the last Render.
    QRect Cell(int row, int column) const { return heatMap_.CellRect(row, column); }

    TuningHeatMap heatMap_;
};

}  // namespace nimbra::tuning

// QTEST_MAIN creates the QApplication the widget needs and runs every private slot as a test.
QTEST_MAIN(nimbra::tuning::TuningHeatMapTest)
#include "tuning_heat_map_test.moc"
