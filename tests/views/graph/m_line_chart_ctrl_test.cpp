/*
 * Qt Test cases for MLineChartCtrl, the widget that paints an MLineChartData series. They grab the
 * widget into an RGB32 image and check pixels against the geometry LayoutChart computes. They also
 * compare the widget's cached paints with a fresh render built from PaintChartBackground and
 * RasterizeSeries. The last cases check that RefreshIfChanged asks for a paint only after the
 * series changes, also while another thread feeds the series.
 */
#include "views/graph/m_line_chart_ctrl.h"

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "views/graph/chart_painter.h"
#include "views/graph/chart_raster.h"

namespace nimbra {
namespace {

// Upper bound for each wait on a paint.
constexpr int kWaitMs = 10000;
// A plot of 400 × 200 pixels, from (65, 20) to (465, 220).
const QSize kClient(475, 240);
const QColor kRed(255, 0, 0);
const QColor kWhiteColour(255, 255, 255);
const QColor kGrey(128, 128, 128);
const QColor kBlackColour(0, 0, 0);

QColor PixelAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// Both ends are inclusive.
bool RedInRow(const QImage& image, int y, int fromX, int toX) {
    for (int x = fromX; x <= toX; ++x)
        if (image.pixelColor(x, y) == kRed) return true;
    return false;
}

QImage Grab(MLineChartCtrl& chart) {
    // RGB32 matches DrawnWithoutCache's format, so whole images compare with ==.
    return chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The chart drawn in one go from its series, with nothing kept from an earlier paint.
QImage DrawnWithoutCache(MLineChartCtrl& chart) {
    QImage image(chart.size(), QImage::Format_RGB32);
    const ChartLayout layout = LayoutChart(chart.Style(), chart.width(), chart.height(),
                                           chart.Data().Snapshot(), LabelWidthIn(ChartFont()));
    {
        QPainter painter(&image);
        PaintChartBackground(painter, chart.Style(), layout, chart.size(), ChartFont());
    }
    const Rgb red = chart.Style().seriesColour;
    std::vector<std::uint32_t> written;
    // The stride is bytesPerLine / 4 because each RGB32 pixel is one 32-bit word; the background
    // is painted first, through a QPainter that is finished before the series is written into the
    // bits.
    RasterizeSeries({reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
                     static_cast<int>(image.bytesPerLine() / 4)},
                    layout, qRgb(red.red, red.green, red.blue), written);
    return image;
}

// Magnitudes 2 … 10 over a range of 2 … 10: 25 pixels per unit, so every point lands on a whole pixel.
void FillWithKnownPoints(MLineChartData& data, int drawLines) {
    data.SetAutoScale(1);
    data.SetDrawLines(drawLines);
    // Added in this order, the points run left to right 40 pixels apart from x = 105: value 2 at
    // the plot's bottom, y = 220, and 10 at its top, y = 20.
    for (float value : {2.f, 10.f, 4.f, 8.f, 6.f}) data.AddPoint(0, value);
}

}  // namespace

class MLineChartCtrlTest : public QObject {
    Q_OBJECT

  private slots:
    void PaintsTheLayoutsPixels() {
        MLineChartCtrl chart;
        chart.resize(kClient);
        FillWithKnownPoints(chart.Data(), 0);
        const QImage image = Grab(chart);
        const ChartLayout layout =
            LayoutChart(chart.Style(), kClient.width(), kClient.height(), chart.Data().Snapshot());

        QCOMPARE(PixelAt(image, 300, 30), kWhiteColour);
        QCOMPARE(PixelAt(image, 2, 2), kWhiteColour);
        // The axes are black along x = 65 and y = 220.
        QCOMPARE(PixelAt(image, 65, 100), kBlackColour);
        QCOMPARE(PixelAt(image, 300, 220), kBlackColour);
        // Grid lines start 4 pixels left of the axis; labels end 6 pixels left of it.
        QCOMPARE(PixelAt(image, 61, 45), kGrey);
        QCOMPARE(PixelAt(image, 440, 45), kGrey);
        QCOMPARE(PixelAt(image, 60, 45), kWhiteColour);

        QCOMPARE(layout.points.size(), std::size_t{5});
        // y = 220 − (value − 2) × 25: value 4 gives 170, 8 gives 70.
        const std::vector<QPoint> expected{{105, 220}, {145, 20}, {185, 170}, {225, 70}, {265, 120}};
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(QPoint(layout.points[i].x, layout.points[i].y), expected[i]);
            // Each marker is a 2 × 2 square whose lower-right pixel is the point itself.
            for (const QPoint& offset : {QPoint(-1, -1), QPoint(0, -1), QPoint(-1, 0), QPoint(0, 0)})
                QCOMPARE(PixelAt(image, expected[i].x() + offset.x(), expected[i].y() + offset.y()), kRed);
            QVERIFY(PixelAt(image, expected[i].x() + 1, expected[i].y() - 3) != kRed);
        }
        // Without lines, nothing red between the points.
        QVERIFY(!RedInRow(image, 110, 110, 140));
        // The grid shows between markers, where no line is drawn.
        QCOMPARE(PixelAt(image, 165, 95), kGrey);
    }

    void LabelsStandLeftOfTheAxis() {
        MLineChartCtrl chart;
        chart.resize(kClient);
        FillWithKnownPoints(chart.Data(), 0);
        const QImage image = Grab(chart);
        int dark = 0;
        // The rows around the label at the top grid line, y = 20, left of column 59.
        for (int x = 0; x < 59; ++x)
            for (int y = 14; y < 27; ++y) dark += image.pixelColor(x, y).value() < 128 ? 1 : 0;
        QVERIFY(dark > 10);
        // Column 59 is 6 pixels left of the axis at 65, where labels end and before the grid
        // starts, so it stays white in every row.
        for (int y = 0; y < kClient.height(); ++y) QCOMPARE(PixelAt(image, 59, y), kWhiteColour);
    }

    // Five digits and more: every label shows whole, as the same text drawn alone on its white box.
    void WideLabelsShowWhole() {
        MLineChartCtrl chart;
        chart.resize(kClient);
        MLineChartData& data = chart.Data();
        data.SetAutoScale(1);
        // Each value widens the range and the labels, and every label is checked again after each.
        for (float value : {22000.f, 28772.f, -65535.f}) {
            data.AddPoint(0, value);
            const QImage image = Grab(chart);
            const QFont font = ChartFont();
            const QFontMetrics metrics(font);
            const ChartLayout layout = LayoutChart(chart.Style(), kClient.width(), kClient.height(),
                                                   data.Snapshot(), LabelWidthIn(font));
            for (const ChartLabel& label : layout.labels) {
                const QString text = QString::fromStdString(label.text);
                const int width = metrics.horizontalAdvance(text);
                // Labels end 6 pixels left of the plot, so this is where the text starts; a
                // negative value would clip it.
                const int left = layout.plot.left - 6 - width;
                QVERIFY2(left >= 0, qPrintable(text));
                QImage alone(width, metrics.height(), QImage::Format_RGB32);
                alone.fill(Qt::white);
                {
                    QPainter painter(&alone);
                    painter.setFont(font);
                    painter.setPen(Qt::black);
                    painter.drawText(0, metrics.ascent(), text);
                }
                // The label is centred on its grid line, so the crop must equal the text drawn
                // alone on white, pixel for pixel.
                QVERIFY2(
                    image.copy(left, label.lineY - metrics.height() / 2, width, metrics.height()) == alone,
                    qPrintable(text));
            }
        }
    }

    void LinesJoinThePoints() {
        MLineChartCtrl chart;
        chart.resize(kClient);
        FillWithKnownPoints(chart.Data(), 1);
        const QImage image = Grab(chart);
        // Between (105, 220) and (145, 20), and between (185, 170) and (225, 70).
        QVERIFY(RedInRow(image, 110, 110, 140));
        QVERIFY(RedInRow(image, 110, 190, 220));
        QCOMPARE(PixelAt(image, 300, 30), kWhiteColour);
    }

    // The background is drawn once and reused while the size and labels stay; each step here must look
    // exactly as drawing the whole chart afresh.
    void CachedBackgroundPaintsTheSamePixels() {
        MLineChartCtrl chart;
        chart.resize(kClient);
        MLineChartData& data = chart.Data();
        data.SetAutoScale(1);
        // The steps grow, shrink and nearly collapse the widget, trim with AddPointKeeping, clear,
        // and switch fixed ranges whose labels get narrower and then wide enough to move the plot,
        // each a change a kept background must not hide.
        const std::vector<std::function<void()>> steps{
            [] {},
            [&] { data.AddPoint(0, 100); },
            [&] { data.AddPoint(0, 300); },
            [&] { data.SetDrawLines(1); },
            [&] { data.AddPoint(0, 200); },
            [&] { data.AddPoint(0, -250); },
            [&] { chart.resize(300, 180); },
            [&] { data.AddPoint(0, 250); },
            [&] { chart.resize(40, 30); },
            [&] { chart.resize(kClient); },
            [&] {
                for (int value = 0; value < 60; ++value)
                    data.AddPointKeeping(0, static_cast<float>(value * 7 % 300), 40);
            },
            [&] { data.RemoveAll(); },
            [&] {
                data.SetAutoScale(0);
                data.SetFixedRange(0, 400);
                data.AddPoint(0, 120);
            },
            [&] {
                data.SetFixedRange(1000, 10000);
                data.AddPoint(0, 5000);
            },
            // Narrower labels than before: nothing of the wider ones may stay beside them.
            [&] {
                data.SetFixedRange(0, 10);
                data.AddPoint(0, 5);
            },
            // Labels wider than the margin move the plot right, and back again.
            [&] {
                data.SetFixedRange(22000, 28772);
                data.AddPoint(0, 25000);
            },
            [&] {
                data.SetFixedRange(0, 10);
                data.AddPoint(0, 5);
            },
        };
        for (std::size_t step = 0; step < steps.size(); ++step) {
            steps[step]();
            const QImage cached = Grab(chart);
            const QImage fresh = DrawnWithoutCache(chart);
            // The step number names which change left a different image.
            QVERIFY2(cached == fresh, qPrintable(QStringLiteral("step %1").arg(step)));
        }
    }

    void RepaintsOnlyWhenTheSeriesChanged() {
        MLineChartCtrl chart;
        chart.resize(kClient);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QTRY_VERIFY_WITH_TIMEOUT(chart.PaintCount() > 0, kWaitMs);
        // After the first paint, an unchanged series asks for no repaint.
        QVERIFY(!chart.RefreshIfChanged());

        chart.Data().AddPoint(0, 5);
        const std::uint64_t before = chart.PaintCount();
        // True means a repaint was asked for; the paint itself comes later through the event loop,
        // hence the wait.
        QVERIFY(chart.RefreshIfChanged());
        QTRY_VERIFY_WITH_TIMEOUT(chart.PaintCount() > before, kWaitMs);
        QVERIFY(!chart.RefreshIfChanged());
    }

    // The update thread feeds the series while the GUI thread repaints from it.
    void PaintsWhileFedFromAnotherThread() {
        MLineChartCtrl chart;
        chart.resize(kClient);
        chart.Data().SetAutoScale(1);
        chart.Data().SetDrawLines(1);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));

        std::atomic<bool> stop{false};
        // The thread reaches the series only through SharedData and never touches the widget.
        std::thread feeder([&stop, data = chart.SharedData()] {
            for (int value = 0; !stop.load(); ++value) {
                // Values step by 37 through −32768 … 32767, with only the newest 100 kept.
                data->AddPointKeeping(0, static_cast<float>((value * 37) % 65536 - 32768), 100);
                if (value % 64 == 0) std::this_thread::yield();
            }
        });
        // As the channel view's screen-rate timer asks, only faster.
        QTimer refresh;
        connect(&refresh, &QTimer::timeout, &chart, [&chart] { chart.RefreshIfChanged(); });
        refresh.start(2);
        const std::uint64_t before = chart.PaintCount();
        QTRY_VERIFY_WITH_TIMEOUT(chart.PaintCount() > before + 30, kWaitMs);
        // Clearing from the GUI thread while the feeder runs must not stop later paints.
        chart.Data().RemoveAll();
        QTRY_VERIFY_WITH_TIMEOUT(chart.PaintCount() > before + 40, kWaitMs);
        stop.store(true);
        feeder.join();
        // The feeder's limit of 100 still holds after the clear.
        QVERIFY(chart.Data().Count() <= 100);
    }
};

}  // namespace nimbra

QTEST_MAIN(nimbra::MLineChartCtrlTest)
#include "m_line_chart_ctrl_test.moc"
