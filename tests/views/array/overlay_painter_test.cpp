/*
 * Paints the touch overlay with DrawOverlay onto a white 800 × 500 image and checks pixels one
 * overlay option at a time. Scene sets up a 21 × 13 array with 31-pixel headers, a 715 × 440 plot
 * at (31, 31) and a trace holding one report in which only finger 0 has a position. Checked picks
 * which boxes are on, and CountIn counts exact colour matches over a rectangle.
 */
#include "views/array/overlay_painter.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <vector>

#include "views/array/overlay_plan.h"

namespace nimbra {
namespace {

constexpr int kColumns = 21;
constexpr int kRows = 13;
constexpr int kCell = 31;

QColor ToQColor(Rgb colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

TouchReport ReportWithFinger0(std::int16_t x, std::int16_t y, std::int16_t z) {
    TouchReport report;
    // Every finger starts at -1 in each coordinate and in pressure, so finger 0 is the only one
    // with a real position.
    for (TouchPoint& point : report.points) point = {-1, -1, -1};
    report.points[0] = {x, y, z};
    return report;
}

OverlayOptions Checked(bool xBar, bool guide, bool axis) {
    OverlayOptions options;
    options.xBar = xBar;
    options.guide = guide;
    options.guideSize = 9;
    options.axis = axis;
    return options;
}

const QColor kPaper(Qt::white);
const QColor kLabelBoxColour(Qt::black);

// The array view right after opening, column 0 of row 0 showing 100, finger 0 last seen at (400, 240)
// on an 800 × 480 panel.
struct Scene {
    Scene(OverlayOptions options, std::int16_t pressure) {
        values[0] = 100;
        trace.history[0] = ReportWithFinger0(400, 240, pressure);
        // One entry is written and the write index sits just past it, so this report is both the
        // latest and the only one.
        trace.count = 1;
        trace.writeIndex = 1;
        trace.screenSizeX = 800;
        trace.screenSizeY = 480;
        inputs.columns = kColumns;
        inputs.rows = kRows;
        inputs.display = values;
        inputs.headerWidth = kCell;
        inputs.headerHeight = kCell;
        inputs.gridColumnCount = kColumns + 1;
        inputs.gridRowCount = kRows + 1;
        inputs.plotLeft = kCell;
        inputs.plotTop = kCell;
        inputs.plotWidth = 715;
        inputs.plotHeight = 440;
        inputs.options = options;
        inputs.trace = &trace;
    }

    QImage Paint() const {
        QImage image(800, 500, QImage::Format_RGB32);
        image.fill(kPaper);
        QPainter painter(&image);
        // A label that brought its background box along would show this.
        painter.setBackground(kLabelBoxColour);
        // The image was filled white first, so any pixel that isn't white was put there by
        // DrawOverlay.
        DrawOverlay(painter, inputs);
        painter.end();
        return image;
    }

    std::vector<std::int32_t> values = std::vector<std::int32_t>(kColumns * kRows, 0);
    TouchTrace trace;
    OverlayInputs inputs;
};

int CountIn(const QImage& image, const QRect& area, const QColor& colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // QRect's right and bottom are inclusive, so the rectangle from (41, 32) to (50, 130)
        // covers 10 × 99 pixels.
        for (int x = area.left(); x <= area.right(); ++x) count += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return count;
}

}  // namespace

class OverlayPainterTest : public QObject {
    Q_OBJECT

  private slots:
    // The bar covers x 41..50 and y 31..130: its right and bottom edges are outside.
    void barFillsItsRectangleExactly() {
        const QImage image = Scene(Checked(true, false, false), 0).Paint();
        const QColor bar = ToQColor(kXBarColour);
        QCOMPARE(CountIn(image, QRect(QPoint(41, 32), QPoint(50, 130)), bar), 10 * 99);
        // With this pixel at y 31, the bar spans 100 rows, from 31 to 130.
        QCOMPARE(image.pixelColor(41, 31), bar);
        QCOMPARE(image.pixelColor(51, 100), kPaper);
        QCOMPARE(image.pixelColor(45, 131), kPaper);
    }

    // One pixel wide, from end to end: the left edge runs from (31,31) to (31,434).
    void guideLinesAreOnePixelWide() {
        const QImage image = Scene(Checked(false, true, false), 0).Paint();
        const QColor red = ToQColor(kGuideColour);
        // Only x 31 is counted: 295 pixels from y 140 to 434. Its neighbours at x 30 and 32 must
        // stay white.
        QCOMPARE(CountIn(image, QRect(QPoint(31, 140), QPoint(31, 434)), red), 434 - 140 + 1);
        QCOMPARE(image.pixelColor(30, 200), kPaper);
        QCOMPARE(image.pixelColor(32, 200), kPaper);
        QCOMPARE(image.pixelColor(31, 435), kPaper);
        QCOMPARE(image.pixelColor(40, 200), red);
    }

    // Around (388, 251): the cross-hair's lines and a circle of radius 16 filled in finger 0's colour.
    void crossHairCircleIsFilledForAFlatPoint() {
        const QImage image = Scene(Checked(false, false, true), 0).Paint();
        const QColor yellow = ToQColor(kTraceColours[0]);
        // (400, 240) is the middle of the 800 × 480 panel, and half of 715 and of 440 past (31,
        // 31) puts the centre near (388, 251). (388, 100) and (600, 251) lie on the cross-hair's
        // vertical and horizontal lines.
        QCOMPARE(image.pixelColor(388, 100), yellow);
        QCOMPARE(image.pixelColor(600, 251), yellow);
        // (380, 260) is about 12 pixels from the centre, inside the circle; (365, 260) is about 25
        // away, outside it.
        QCOMPARE(image.pixelColor(380, 260), yellow);
        QCOMPARE(image.pixelColor(365, 260), kPaper);
    }

    void crossHairCircleIsHollowWithPressure() {
        const QImage image = Scene(Checked(false, false, true), 20).Paint();
        const QColor yellow = ToQColor(kTraceColours[0]);
        // With pressure 20 the same inside point stays white, and a yellow pixel somewhere in x
        // 368..373 on that row shows the outline.
        QCOMPARE(image.pixelColor(380, 260), kPaper);
        QVERIFY(CountIn(image, QRect(QPoint(368, 260), QPoint(373, 260)), yellow) > 0);
        QCOMPARE(image.pixelColor(365, 260), kPaper);
    }

    // The label's text starts at (400, 225) and leaves the paper between its letters as it was.
    void labelIsDrawnFromItsTopLeftWithoutBackground() {
        const QImage image = Scene(Checked(false, false, true), 20).Paint();
        const QColor yellow = ToQColor(kTraceColours[0]);
        const QRect labelBox(QPoint(410, 225), QPoint(500, 225 + QFontMetrics(QFont()).height() - 1));
        QVERIFY(CountIn(image, labelBox, yellow) > 0);
        QVERIFY(CountIn(image, labelBox, kPaper) > 0);
        // No pixel takes the black background set in Paint, so the text was drawn with no box
        // behind it.
        QCOMPARE(CountIn(image, labelBox, kLabelBoxColour), 0);
        QCOMPARE(CountIn(image, QRect(QPoint(410, 200), QPoint(500, 224)), yellow), 0);
    }

    void nothingCheckedLeavesTheImage() {
        const QImage image = Scene(OverlayOptions{}, 0).Paint();
        // OverlayOptions{} leaves every box unchecked, so every pixel must still be white.
        QCOMPARE(CountIn(image, image.rect(), kPaper), image.width() * image.height());
    }
};

}  // namespace nimbra

// Runs each private slot of OverlayPainterTest as a test case under a Qt application.
QTEST_MAIN(nimbra::OverlayPainterTest)
#include "overlay_painter_test.moc"
