// The overlay as DrawOverlay paints it, in batches of one colour, against the overlay painted shape by
// shape in the plan's order with a pen of its own for each, as it was first painted: over busy scenes,
// through every kind of painter, the two pictures agree in every pixel.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTest>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <variant>
#include <vector>

#include "views/array/overlay_painter.h"
#include "views/array/overlay_plan.h"

namespace nimbra {
namespace {

constexpr int kColumns = 21;
constexpr int kRows = 13;
constexpr int kCell = 31;
constexpr int kWidth = 800;
constexpr int kHeight = 500;
constexpr std::int16_t kAbsent = -1;

QColor ToQColor(Rgb colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

QPen SolidPen(Rgb colour, std::int32_t width) {
    return QPen(QBrush(ToQColor(colour)), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPoint ToQPoint(PixelPoint point) {
    return QPoint(point.x, point.y);
}

void PaintShape(QPainter& painter, const FilledRect& rect) {
    painter.fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                     ToQColor(rect.colour));
}

void PaintShape(QPainter& painter, const Line& line) {
    painter.setPen(SolidPen(line.colour, line.penWidth));
    painter.drawLine(ToQPoint(line.from), ToQPoint(line.to));
}

void PaintShape(QPainter& painter, const Polyline& polyline) {
    QPolygon points;
    for (const PixelPoint& point : polyline.points) points.append(ToQPoint(point));
    painter.setPen(SolidPen(polyline.colour, polyline.penWidth));
    painter.drawPolyline(points);
}

void PaintShape(QPainter& painter, const Ellipse& ellipse) {
    painter.setPen(SolidPen(ellipse.outline, ellipse.penWidth));
    painter.setBrush(ellipse.fill ? QBrush(ToQColor(*ellipse.fill)) : QBrush(Qt::NoBrush));
    painter.drawEllipse(
        QRectF(ellipse.left, ellipse.top, ellipse.right - ellipse.left, ellipse.bottom - ellipse.top));
}

void PaintShape(QPainter& painter, const Label& label) {
    painter.setPen(ToQColor(label.colour));
    const int ascent = QFontMetrics(painter.font()).ascent();
    painter.drawText(QPoint(label.topLeft.x, label.topLeft.y + ascent), QString::fromStdString(label.text));
}

// The reference picture.
void DrawShapeByShape(QPainter& painter, const OverlayInputs& inputs) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBackgroundMode(Qt::TransparentMode);
    for (const OverlayShape& shape : BuildOverlayPlan(inputs).shapes) {
        std::visit([&painter](const auto& drawn) { PaintShape(painter, drawn); }, shape);
    }
    painter.restore();
}

// The same rolls on every standard library, unlike the distributions of <random>.
class Dice {
  public:
    explicit Dice(std::uint32_t seed) : state_(seed) {}

    int Between(int low, int high) {
        state_ = state_ * 1664525u + 1013904223u;
        return low + static_cast<int>((state_ >> 8) % static_cast<std::uint32_t>(high - low + 1));
    }

  private:
    std::uint32_t state_;
};

TouchPoint PointAt(int x, int y) {
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0};
}

// The array view right after opening, every overlay box checked, values across the whole colour range
// and beyond the frame maximum, fingers recorded by the scene's maker.
struct Scene {
    Scene() {
        Dice dice(7);
        for (std::int32_t& value : values) value = dice.Between(-300, 900);
        for (TouchReport& report : trace.history) {
            for (TouchPoint& point : report.points) point = {kAbsent, kAbsent, kAbsent};
        }
        trace.screenSizeX = 800;
        trace.screenSizeY = 480;
        inputs.columns = kColumns;
        inputs.rows = kRows;
        inputs.display = values;
        inputs.frameMax = 400;
        inputs.headerWidth = kCell;
        inputs.headerHeight = kCell;
        inputs.gridColumnCount = kColumns + 1;
        inputs.gridRowCount = kRows + 1;
        inputs.plotLeft = kCell;
        inputs.plotTop = kCell;
        inputs.plotWidth = 715;
        inputs.plotHeight = 440;
        inputs.options = {.xBar = true,
                          .yBar = true,
                          .guide = true,
                          .xGraph = true,
                          .yGraph = true,
                          .drawing = true,
                          .axis = true,
                          .guideSize = 9};
        inputs.trace = &trace;
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Touch units map one to one onto plot pixels.
    void MapPanelOntoPlot() {
        trace.screenSizeX = inputs.plotWidth;
        trace.screenSizeY = inputs.plotHeight;
    }

    TouchPoint& At(int entry, int finger) {
        return trace.history[static_cast<std::size_t>(entry)].points[static_cast<std::size_t>(finger)];
    }

    std::vector<std::int32_t> values = std::vector<std::int32_t>(kColumns * kRows);
    TouchTrace trace;
    OverlayInputs inputs;
};

// All ten fingers over the full ring, its oldest entry in the middle: slow and fast walks with breaks,
// a finger resting, one seen for a moment at a time, one wandering far off the panel, steps only along
// the axes or the diagonals.
void RecordBusyFingers(Scene& scene) {
    Dice dice(2024);
    TouchTrace& trace = scene.trace;
    trace.count = kTouchHistoryEntries;
    trace.writeIndex = 700;
    for (int finger = 0; finger < kMaxTouchPoints; ++finger) {
        int x = 100 + 60 * finger;
        int y = 40 + 40 * finger;
        for (int visit = 0; visit < kTouchHistoryEntries; ++visit) {
            const int entry = (trace.writeIndex + visit) % kTouchHistoryEntries;
            bool present = true;
            switch (finger) {
                case 0:
                case 6:
                    x += dice.Between(-3, 3);
                    y += dice.Between(-3, 3);
                    present = visit % 150 >= 4;
                    break;
                case 1:
                    x += dice.Between(-60, 60);
                    y += dice.Between(-40, 40);
                    break;
                case 2:
                    if (visit % 100 == 0) {
                        x = dice.Between(0, 800);
                        y = dice.Between(0, 480);
                    }
                    break;
                case 3:
                    x += dice.Between(-20, 20);
                    y += dice.Between(-20, 20);
                    present = visit % 5 < dice.Between(1, 3);
                    break;
                case 4:
                    x += dice.Between(-400, 400);
                    y += dice.Between(-300, 300);
                    break;
                case 5:
                    x += dice.Between(-6, 6);
                    y += dice.Between(-6, 6);
                    break;
                case 7:
                    x += dice.Between(-12, 12);
                    y += dice.Between(-12, 12);
                    present = visit % 37 != 0;
                    break;
                case 8:
                    (visit % 2 ? x : y) += dice.Between(-8, 8);
                    break;
                default: {
                    const int step = dice.Between(-8, 8);
                    x += step;
                    y += dice.Between(0, 1) ? step : -step;
                }
            }
            // Finger 4 may go anywhere on a panel of 16-bit units; the others stay near the plot.
            const bool wanders = finger == 4;
            x = std::clamp(x, 0, wanders ? INT16_MAX : 800);
            y = std::clamp(y, wanders ? -3000 : -200, wanders ? 3000 : 700);
            const std::int16_t pressure = visit == kTouchHistoryEntries - 1 && finger % 2 ? 3 * finger : 0;
            scene.At(entry, finger) =
                present ? TouchPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), pressure}
                        : TouchPoint{kAbsent, kAbsent, kAbsent};
        }
    }
}

// Every step of up to 6 pixels across and down, each from its own place on the plot: finger 0 walks on
// from each step to the next place, so marks lie at both ends of every step; finger 1 lifts after each
// step, leaving its end unmarked.
void RecordEveryShortStep(Scene& scene) {
    scene.MapPanelOntoPlot();
    const auto place = [](int index, int finger) {
        return std::pair{20 + index % 13 * 52 + 22 * finger, 20 + index / 13 * 32 + 15 * finger};
    };
    int index = 0;
    for (int down = -6; down <= 6; ++down) {
        for (int across = -6; across <= 6; ++across, ++index) {
            for (int finger = 0; finger < 2; ++finger) {
                const auto [x, y] = place(index, finger);
                scene.At(3 * index, finger) = PointAt(x, y);
                scene.At(3 * index + 1, finger) = PointAt(x + across, y + down);
            }
            const auto [nextX, nextY] = place(index + 1, 0);
            scene.At(3 * index + 2, 0) = PointAt(nextX, nextY);
        }
    }
    scene.trace.count = 3 * index;
    scene.trace.writeIndex = scene.trace.count;
}

// A panel of 40 × 30 units stretched over the plot: steps of a few units stay near, others reach tens
// of thousands of pixels away and some are cut at the overlay's pixel limit.
void RecordFarSteps(Scene& scene) {
    Dice dice(99);
    scene.trace.screenSizeX = 40;
    scene.trace.screenSizeY = 30;
    for (int finger = 0; finger < 3; ++finger) {
        int x = 10 * finger;
        int y = 5 * finger;
        for (int entry = 0; entry < 600; ++entry) {
            const int reach = std::array{2, 60, 1500}[static_cast<std::size_t>(dice.Between(0, 2))];
            x = std::clamp(x + dice.Between(-reach, reach), 0, INT16_MAX);
            y = std::clamp(y + dice.Between(-reach, reach), INT16_MIN, INT16_MAX);
            scene.At(entry, finger) = PointAt(x, y);
        }
    }
    scene.trace.count = 600;
    scene.trace.writeIndex = 600;
}

enum class Fingers { kBusy, kEveryShortStep, kFar };

enum class Painter { kPlain, kShifted, kDoubleDensity, kHalfOpaque };

// Coloured cells under the overlay, as the grid paints them: the labels' smoothed text mixes with them.
void PaintCells(QImage& image) {
    QPainter painter(&image);
    for (int top = 0; top < kHeight; top += kCell) {
        for (int left = 0; left < kWidth; left += kCell) {
            painter.fillRect(QRect(left, top, kCell, kCell),
                             QColor((left * 7) % 256, (top * 5) % 256, (left + top) % 256));
        }
    }
}

QImage Picture(const OverlayInputs& inputs, Painter kind,
               const std::function<void(QPainter&, const OverlayInputs&)>& draw) {
    const int density = kind == Painter::kDoubleDensity ? 2 : 1;
    QImage image(kWidth * density, kHeight * density, QImage::Format_RGB32);
    image.setDevicePixelRatio(density);
    PaintCells(image);
    QPainter painter(&image);
    if (kind == Painter::kShifted) painter.translate(-23, 17);
    if (kind == Painter::kHalfOpaque) painter.setOpacity(0.5);
    draw(painter, inputs);
    painter.end();
    return image;
}

// Empty when the pictures agree; otherwise how many pixels differ and where the first one is.
QString Difference(const QImage& actual, const QImage& expected) {
    int count = 0;
    QPoint first;
    for (int y = 0; y < actual.height(); ++y) {
        const auto* actualRow = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* expectedRow = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            if (actualRow[x] == expectedRow[x]) continue;
            if (count++ == 0) first = QPoint(x, y);
        }
    }
    if (count == 0) return {};
    return QString("%1 pixels differ, the first at (%2, %3)").arg(count).arg(first.x()).arg(first.y());
}

}  // namespace

class OverlayPaintingIdentityTest : public QObject {
    Q_OBJECT

  private slots:
    void batchesPaintWhatShapeByShapePaints_data() {
        QTest::addColumn<Fingers>("fingers");
        QTest::addColumn<Painter>("painter");
        QTest::newRow("busy fingers") << Fingers::kBusy << Painter::kPlain;
        QTest::newRow("busy fingers, painter shifted") << Fingers::kBusy << Painter::kShifted;
        QTest::newRow("busy fingers, double density") << Fingers::kBusy << Painter::kDoubleDensity;
        QTest::newRow("busy fingers, half opaque") << Fingers::kBusy << Painter::kHalfOpaque;
        QTest::newRow("every short step") << Fingers::kEveryShortStep << Painter::kPlain;
        QTest::newRow("every short step, painter shifted") << Fingers::kEveryShortStep << Painter::kShifted;
        QTest::newRow("far steps") << Fingers::kFar << Painter::kPlain;
        QTest::newRow("far steps, painter shifted") << Fingers::kFar << Painter::kShifted;
    }

    void batchesPaintWhatShapeByShapePaints() {
        QFETCH(Fingers, fingers);
        QFETCH(Painter, painter);
        Scene scene;
        switch (fingers) {
            case Fingers::kBusy:
                RecordBusyFingers(scene);
                break;
            case Fingers::kEveryShortStep:
                RecordEveryShortStep(scene);
                break;
            case Fingers::kFar:
                RecordFarSteps(scene);
                break;
        }

        const QImage batched = Picture(scene.inputs, painter, [](QPainter& on, const OverlayInputs& inputs) {
            DrawOverlay(on, inputs);
        });
        const QImage reference = Picture(scene.inputs, painter, DrawShapeByShape);

        QVERIFY(Picture(OverlayInputs{}, painter, DrawShapeByShape) != reference);
        const QString difference = Difference(batched, reference);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

}  // namespace nimbra

QTEST_MAIN(nimbra::OverlayPaintingIdentityTest)
#include "overlay_painting_identity_test.moc"
