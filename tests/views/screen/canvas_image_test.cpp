/*
 * Checks, pixel by pixel, what CanvasImage shows after its drawing calls, the window sizes and
 * changed rectangles it reports, and how it handles frames. Most tests draw through the canvas,
 * read the whole window back with Picture(), and compare it with fixed colours or with an image
 * painted by a plain QPainter with antialiasing off. Frames run from BeginFrame to EndFrame. They
 * are checked for being shown whole while a second thread draws, for repeats being left out, for
 * keeping their input time and for announcing each change once. Two tests run a binary-mode
 * ScreenCycles pass over a prepared AcquisitionState to check stroke width and finger markers.
 */
#include "views/screen/canvas_image.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "tests/support/wait_until.h"
#include "views/screen/screen_cycles.h"

using namespace nimbra;

namespace {

// History sink that drops every record, for cycles whose history the test does not inspect.
class NoHistory final : public HistorySink {
  public:
    void AddRecord(const HistoryRecord&) override {}
};

// Copies the three channels and leaves alpha at QColor's default, opaque.
QColor ToQColor(Rgb colour) {
    return {colour.red, colour.green, colour.blue};
}

// A drawing call as the canvas takes it, and as a painter draws it with the full pen, whatever its
// width.
struct DrawCall {
    // Selects between the canvas's Ellipse and Line. For an ellipse, a, b, c, d are the box
    // corners, with c and d one past the edge. For a line they are the two end points.
    bool ellipse;
    int a, b, c, d;
    int width;
    Rgb colour;

    // Draws the call through the canvas. An ellipse is filled, in the same colour as its pen.
    void To(TouchCanvas& canvas) const {
        if (ellipse) {
            canvas.Ellipse(a, b, c, d, width, colour, colour, false);
        } else {
            canvas.Line(a, b, c, d, width, colour);
        }
    }
    // The reference drawing. The ellipse box turns its exclusive corner inclusive by taking 1 off.
    // A zero-length line becomes a filled disc of diameter width, so width 10 at (200, 200) starts
    // at 195. Any other line gets round caps and joins.
    void To(QPainter& painter) const {
        if (ellipse) {
            painter.setPen(QPen(ToQColor(colour), width));
            painter.setBrush(ToQColor(colour));
            painter.drawEllipse(QRect(QPoint(a, b), QPoint(c - 1, d - 1)));
        } else if (a == c && b == d) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ToQColor(colour));
            painter.drawEllipse(QRect(a - width / 2, b - width / 2, width, width));
        } else {
            painter.setPen(QPen(ToQColor(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawLine(a, b, c, d);
        }
    }
};

}  // namespace

// Registers the vector so a QTest data column can carry it.
Q_DECLARE_METATYPE(std::vector<DrawCall>)

class CanvasImageTest : public QObject {
    Q_OBJECT

  private:
    // The whole window picture, the border area around the canvas included.
    QImage Shown(const CanvasImage& canvas) { return canvas.Picture(); }

    // A binary-mode cycle over two history entries of finger 0, on an 800 × 480 panel mapped 1:1.
    QImage DrawnByBinaryCycle(DrawMode mode, std::array<TouchPoint, 2> strokeOfFinger0,
                              std::optional<TouchPoint> finger1 = std::nullopt) {
        // Both history entries hold finger 0's stroke, plus finger 1 at the same place when given.
        // Count and write index are both 2, so the cycle sees both entries.
        AcquisitionState state;
        state.ClearTouchHistory();
        state.Modify([&](AcquisitionData& data) {
            data.screenSizeX = 800;
            data.screenSizeY = 480;
            for (int entry = 0; entry < 2; ++entry) {
                data.touchHistory[entry].numPoints = finger1 ? 2 : 1;
                data.touchHistory[entry].points[0] = strokeOfFinger0[entry];
                if (finger1) data.touchHistory[entry].points[1] = *finger1;
            }
            data.historyCount = 2;
            data.historyWriteIndex = 2;
            // The current touch copies the later entry, as after the last sample of the stroke.
            data.currentTouch = data.touchHistory[1];
        });
        CanvasImage canvas({});
        ScreenFunctions functions;
        NoHistory history;
        ScreenCycles cycles({state, canvas, functions, history});
        cycles.Choices().drawMode = mode;
        cycles.Choices().autoSize = true;
        // Sizes the canvas from the 800 × 480 panel before the cycle draws into it.
        cycles.ResizeCanvas();
        cycles.UpdateFromFrames();
        return Shown(canvas);
    }

  private slots:
    // Resize(400, 320) gives a 580 × 570 window. The background rectangle is exactly 400 × 320, so
    // (527, 460) lies just outside it. Its two outer pixel rings are light (250) and everything
    // inside is dark (30). Pixels beyond it stay transparent.
    void theBackgroundIsDarkInsideALightBorder() {
        CanvasImage canvas({});
        canvas.Resize(400, 320);
        canvas.FillBackground(127, 140, 527, 460);
        const QImage shown = Shown(canvas);
        QCOMPARE(shown.size(), QSize(580, 570));
        QCOMPARE(shown.pixelColor(127, 140), QColor(250, 250, 250));
        QCOMPARE(shown.pixelColor(128, 141), QColor(250, 250, 250));
        QCOMPARE(shown.pixelColor(129, 142), QColor(30, 30, 30));
        QCOMPARE(shown.pixelColor(526, 459), QColor(250, 250, 250));
        QCOMPARE(shown.pixelColor(527, 460).alpha(), 0);
        QCOMPARE(shown.pixelColor(10, 10).alpha(), 0);
    }

    // A width-10 dot covers (203, 200) but not (207, 200). A width-6 horizontal line at y 300
    // covers y 302 but not y 305.
    void aLineOfNoLengthIsADotOfItsWidth() {
        CanvasImage canvas({});
        canvas.Resize(400, 320);
        canvas.Line(200, 200, 200, 200, 10, {229, 85, 43});
        canvas.Line(150, 300, 250, 300, 6, {255, 255, 0});
        const QImage shown = Shown(canvas);
        QCOMPARE(shown.pixelColor(200, 200), QColor(229, 85, 43));
        QCOMPARE(shown.pixelColor(203, 200), QColor(229, 85, 43));
        QCOMPARE(shown.pixelColor(207, 200).alpha(), 0);
        QCOMPARE(shown.pixelColor(200, 302), QColor(255, 255, 0));
        QCOMPARE(shown.pixelColor(200, 305).alpha(), 0);
    }

    // The filled ellipse is coloured at its centre. The hollow one is transparent there but has
    // its pen on the left edge at x 200.
    void ellipsesAreFilledUnlessHollow() {
        CanvasImage canvas({});
        canvas.Resize(400, 320);
        canvas.Ellipse(100, 100, 120, 120, 1, {0, 255, 0}, {0, 255, 0}, false);
        canvas.Ellipse(200, 100, 220, 120, 1, {0, 0, 255}, {0, 0, 255}, true);
        const QImage shown = Shown(canvas);
        QCOMPARE(shown.pixelColor(110, 110), QColor(0, 255, 0));
        QCOMPARE(shown.pixelColor(210, 110).alpha(), 0);
        QCOMPARE(shown.pixelColor(200, 110), QColor(0, 0, 255));
    }

    // The first callback records every window size reported. The second builds the background
    // image for a given size; here it is solid grey.
    void aResizeStartsFromTheBackgroundAndTellsTheNewWindowSize() {
        std::vector<QSize> sizes;
        CanvasImage canvas([&sizes](int width, int height) { sizes.emplace_back(width, height); },
                           [](QSize size) {
                               QImage background(size, QImage::Format_RGB32);
                               background.fill(QColor(90, 90, 90));
                               return background;
                           });
        canvas.Resize(800, 480);
        canvas.Line(300, 300, 300, 300, 10, {255, 0, 0});
        // Resizing to the same size still starts again from the background, so the red dot at
        // (300, 300) is gone.
        canvas.Resize(800, 480);
        QCOMPARE(Shown(canvas).pixelColor(300, 300), QColor(90, 90, 90));
        canvas.Resize(400, 320);
        QCOMPARE(Shown(canvas).size(), QSize(580, 570));
        // Only two sizes are heard: 800 × 480 gives 980 × 730, and 400 × 320 gives 580 × 570. The
        // repeated 800 × 480 reports nothing.
        QCOMPARE(sizes, (std::vector<QSize>{{980, 730}, {580, 570}}));
    }

    // Small ellipses are drawn once and copied after; the copies must be exactly what drawing each
    // would give, at any place, for every pen.
    void copiedEllipsesAreThoseDrawnInPlace() {
        // One case per pen width, filled or hollow, at odd positions. Pen 0 and the 64 × 20 box
        // with pen 16 are among them.
        struct Shape {
            QRect box;
            int penWidth;
            bool hollow;
        };
        const std::vector<Shape> shapes{{{100, 100, 10, 10}, 0, false},  {{203, 117, 10, 10}, 1, false},
                                        {{301, 99, 10, 10}, 3, false},   {{55, 250, 33, 33}, 3, true},
                                        {{400, 300, 64, 20}, 16, false}, {{131, 144, 7, 12}, 2, true}};
        for (const Shape& shape : shapes) {
            CanvasImage canvas({});
            canvas.Resize(800, 480);
            for (int repeat = 0; repeat < 2; ++repeat) {
                // The second repeat sits 90 pixels to the right, so it is the copy of the first.
                // The box's right() + 1 and bottom() + 1 pass the exclusive corner the canvas
                // takes.
                const QRect box = shape.box.translated(repeat * 90, 0);
                canvas.Ellipse(box.left(), box.top(), box.right() + 1, box.bottom() + 1, shape.penWidth,
                               {255, 0, 255}, {0, 255, 255}, shape.hollow);
            }
            // The reference starts transparent, because the canvas draws no background unless
            // asked.
            QImage expected(canvas.WindowSize(), QImage::Format_ARGB32_Premultiplied);
            expected.fill(Qt::transparent);
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(QPen(QColor(255, 0, 255), shape.penWidth));
            painter.setBrush(shape.hollow ? QBrush(Qt::NoBrush) : QBrush(QColor(0, 255, 255)));
            for (int repeat = 0; repeat < 2; ++repeat)
                painter.drawEllipse(shape.box.translated(repeat * 90, 0));
            painter.end();
            // The whole images must match, border area included.
            QCOMPARE(canvas.Picture(), expected);
        }
    }

    // The window never shows half a frame: it waits for the frame being drawn to end.
    void aFrameBeingDrawnIsShownWholeAndThePaintDoesNotWaitForIt() {
        CanvasImage canvas({});
        canvas.Resize(400, 320);
        // The resize marks a change. Taking it clears it, so the check at 210 sees only what the
        // frame would add.
        QVERIFY(!canvas.TakeChangedRect().isEmpty());
        const QSize size = canvas.WindowSize();
        std::atomic<bool> inFrame{false};
        std::atomic<bool> mayEnd{false};
        // Opens a frame, draws one dot, signals inFrame, then waits for leave before drawing the
        // second dot and ending the frame.
        std::thread drawer([&] {
            canvas.BeginFrame();
            canvas.Line(10, 10, 10, 10, 4, {255, 0, 0});
            inFrame = true;
            // Bounded: a paint that waited for this frame would see it end, and fail below.
            nimbra::testing::WaitUntil([&] { return mayEnd.load(); }, std::chrono::seconds(10));
            canvas.Line(20, 20, 20, 20, 4, {255, 0, 0});
            canvas.EndFrame();
        });
        // A failed check below must not leave the drawer waiting.
        const auto releaseDrawer = qScopeGuard([&] {
            mayEnd = true;
            if (drawer.joinable()) drawer.join();
        });
        while (!inFrame) std::this_thread::yield();
        // Nothing of a frame is painted before it ends.
        QVERIFY(canvas.TakeChangedRect().isEmpty());
        QImage shown(size, QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        {
            QPainter painter(&shown);
            // Must return without waiting for EndFrame. A paint that waited would block until the
            // drawer's 10-second wait ran out, and then show both dots.
            canvas.DrawOnto(painter);
        }
        mayEnd = true;
        drawer.join();
        // The window painted the picture as it was before the frame, while the frame was still drawn.
        QCOMPARE(shown.pixelColor(10, 10).alpha(), 0);
        QCOMPARE(shown.pixelColor(20, 20).alpha(), 0);
        // Once the frame ends, its changed rectangle covers both dots. A second take is empty,
        // because taking clears it.
        const QRect changed = canvas.TakeChangedRect();
        QVERIFY(changed.contains(10, 10) && changed.contains(20, 20));
        QVERIFY(canvas.TakeChangedRect().isEmpty());
        const QImage after = Shown(canvas);
        QCOMPARE(after.pixelColor(10, 10), QColor(255, 0, 0));
        QCOMPARE(after.pixelColor(20, 20), QColor(255, 0, 0));
    }

    void picturesRectanglesAndTextDrawWhereTheyAreAsked() {
        CanvasImage canvas({});
        canvas.Resize(400, 320);
        // A 20 × 10 source whose left half is blue and right half red.
        QImage halves(20, 10, QImage::Format_RGB32);
        halves.fill(QColor(0, 0, 255));
        for (int y = 0; y < 10; ++y)
            for (int x = 10; x < 20; ++x) halves.setPixelColor(x, y, QColor(255, 0, 0));
        canvas.SetPicture(TouchCanvas::kViewerPictures, halves);
        // The right half of the picture, doubled into (300, 200) .. (320, 220).
        canvas.Picture(TouchCanvas::kViewerPictures, 10, 0, 10, 10, 300, 200, 20, 20);
        // This picture slot was never set, so the call leaves the target transparent, as (110,
        // 110) shows.
        canvas.Picture(TouchCanvas::kViewerPictures + 3, 0, 0, 10, 10, 100, 100, 20, 20);
        // Corners are exclusive: (159, 159) is green, (160, 160) is not.
        canvas.FillRect(150, 150, 160, 160, {0, 255, 0});
        // A 3-pixel frame lies inside the rectangle: x 200 to 202 is red, 203 is clear, and the
        // far corner (239, 189) is red.
        canvas.FrameRect(200, 150, 240, 190, 3, {255, 0, 0});
        canvas.Text(150, 250, "88", {255, 255, 255});
        const QImage shown = Shown(canvas);
        QCOMPARE(shown.pixelColor(300, 200), QColor(255, 0, 0));
        QCOMPARE(shown.pixelColor(319, 219), QColor(255, 0, 0));
        QCOMPARE(shown.pixelColor(110, 110).alpha(), 0);
        QCOMPARE(shown.pixelColor(159, 159), QColor(0, 255, 0));
        QCOMPARE(shown.pixelColor(160, 160).alpha(), 0);
        QCOMPARE(shown.pixelColor(202, 170), QColor(255, 0, 0));
        QCOMPARE(shown.pixelColor(203, 170).alpha(), 0);
        QCOMPARE(shown.pixelColor(239, 189), QColor(255, 0, 0));
        // The text's glyphs are not checked exactly. It passes if more than 10 pixels of the 20 ×
        // 20 box from (150, 250) are drawn.
        int textPixels = 0;
        for (int y = 250; y < 270; ++y)
            for (int x = 150; x < 170; ++x) textPixels += shown.pixelColor(x, y).alpha() > 0;
        QVERIFY(textPixels > 10);
    }

    // Painting is opaque, so a frame that repeats the one before would leave the same picture: it is
    // left out. A call between the two, or any difference, makes the frame paint.
    void aFrameThatRepeatsTheOneBeforeIsLeftOut() {
        // Each frame holds the same resize and background, so frames differ only by where the dot
        // is.
        CanvasImage canvas({});
        const auto frame = [&canvas](int x) {
            canvas.BeginFrame();
            canvas.Resize(400, 320);
            canvas.FillBackground(127, 140, 527, 460);
            canvas.Line(x, 200, x, 200, 10, {229, 85, 43});
            canvas.EndFrame();
        };
        frame(200);
        frame(200);
        QCOMPARE(canvas.FramesPainted(), 1u);
        QCOMPARE(canvas.FramesRepeated(), 1u);
        QCOMPARE(Shown(canvas).pixelColor(200, 200), QColor(229, 85, 43));

        // The background fill in the new frame erases the old dot at 200, leaving the dark
        // background.
        frame(300);
        QCOMPARE(canvas.FramesPainted(), 2u);
        QImage shown = Shown(canvas);
        QCOMPARE(shown.pixelColor(200, 200), QColor(30, 30, 30));
        QCOMPARE(shown.pixelColor(300, 200), QColor(229, 85, 43));

        // A call outside any frame sits between two equal frames, so the second one is still
        // painted.
        canvas.FillBackground(127, 140, 527, 460);
        frame(300);
        QCOMPARE(canvas.FramesPainted(), 3u);
        QCOMPARE(Shown(canvas).pixelColor(300, 200), QColor(229, 85, 43));
    }

    // The picture keeps when the input it shows arrived: a painted frame's, not that of a frame left out
    // as a repeat, nor changed by a frame of the window's own without input.
    void thePictureKeepsWhenItsInputArrived() {
        // FrameInput stamps the open frame with the time its input arrived. DrawOnto returns the
        // stamp of the picture it paints.
        CanvasImage canvas({});
        const auto frame = [&canvas](int x, std::optional<int> arrivedMs) {
            canvas.BeginFrame();
            if (arrivedMs) canvas.FrameInput(InputClock::time_point(std::chrono::milliseconds(*arrivedMs)));
            canvas.Resize(400, 320);
            canvas.Line(x, 200, x, 200, 10, {229, 85, 43});
            canvas.EndFrame();
        };
        const auto shownInput = [&canvas] {
            // Only the returned time is used, so the target's contents do not matter.
            QImage target(canvas.WindowSize(), QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&target);
            return canvas.DrawOnto(painter);
        };
        // Before any frame, the stamp is a default time point.
        QCOMPARE(shownInput(), InputClock::time_point{});
        frame(200, 10);
        QCOMPARE(shownInput(), InputClock::time_point(std::chrono::milliseconds(10)));
        frame(200, 20);
        // The 20 ms frame repeats the 10 ms one and is left out, so 10 stays.
        QCOMPARE(shownInput(), InputClock::time_point(std::chrono::milliseconds(10)));
        frame(300, std::nullopt);
        // A painted frame without FrameInput keeps the earlier stamp.
        QCOMPARE(shownInput(), InputClock::time_point(std::chrono::milliseconds(10)));
        frame(200, 30);
        QCOMPARE(shownInput(), InputClock::time_point(std::chrono::milliseconds(30)));
    }

    // The window is told of every change of the picture, and only of those: a repeated frame, an
    // empty one or an inner frame's end tell nothing.
    void theWindowHearsOfEveryPaintedChange() {
        int heard = 0;
        // The fourth argument is called for each change of the picture.
        CanvasImage canvas({}, {}, CanvasImage::LargestWindowFor(QSize()), [&heard] { ++heard; });
        const auto frame = [&canvas](int x) {
            canvas.BeginFrame();
            canvas.Resize(400, 320);
            // The inner Begin and End pair ends nothing. Only the outer EndFrame can announce.
            canvas.BeginFrame();
            canvas.Line(x, 200, x, 200, 10, {229, 85, 43});
            canvas.EndFrame();
            canvas.EndFrame();
        };
        frame(200);
        QCOMPARE(heard, 1);
        frame(200);
        // An empty frame changes nothing and announces nothing.
        canvas.BeginFrame();
        canvas.EndFrame();
        QCOMPARE(heard, 1);
        frame(300);
        QCOMPARE(heard, 2);
        // A call outside a frame announces at once.
        canvas.FillBackground(127, 140, 527, 460);
        QCOMPARE(heard, 3);
    }

    // Each step changes no pixel outside the rectangle the window is given to repaint, and the
    // rectangle leaves out what did not change: the controls beside the canvas.
    void theChangedRectangleHoldsEveryChangedPixel() {
        // An 8 × 8 light-grey image, scaled to each window size to make the background.
        const QImage background = [] {
            QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(240, 240, 240));
            return image;
        }();
        CanvasImage canvas({}, [&background](QSize size) { return background.scaled(size); });
        const Rgb red{229, 85, 43};
        // A full frame: resize, a background over the whole canvas at (127, 140), then the drawing
        // given.
        const auto clearedFrame = [&canvas](int width, int height, const std::function<void()>& draw) {
            canvas.BeginFrame();
            canvas.Resize(width, height);
            canvas.FillBackground(127, 140, 127 + width, 140 + height);
            draw();
            canvas.EndFrame();
        };
        // Beside each step, a rectangle its change must lie within: a frame that repeats most of the
        // frame before changes only where the two differ.
        const QRect besideTheControls(127, 140, 2000, 2000);
        const struct {
            const char* name;
            std::function<void()> step;
            QRect within;
        } steps[] = {
            {"a first frame",
             [&] { clearedFrame(400, 320, [&] { canvas.Ellipse(200, 200, 210, 210, 2, red, red, false); }); },
             besideTheControls},
            {"a dot elsewhere",
             [&] { clearedFrame(400, 320, [&] { canvas.Line(300, 250, 300, 250, 9, red); }); },
             QRect(QPoint(190, 190), QPoint(320, 270))},
            {"one more dot",
             [&] {
                 clearedFrame(400, 320, [&] {
                     canvas.Line(300, 250, 300, 250, 9, red);
                     canvas.Line(350, 250, 350, 250, 9, red);
                 });
             },
             QRect(QPoint(330, 230), QPoint(370, 270))},
            {"a wide line",
             [&] { clearedFrame(400, 320, [&] { canvas.Line(180, 190, 500, 430, 40, red); }); },
             besideTheControls},
            {"a hollow ellipse with a wide pen",
             [&] { canvas.Ellipse(400, 300, 480, 420, 30, red, red, true); }, besideTheControls},
            {"text", [&] { canvas.Text(200, 300, "Swipe Left", red); }, besideTheControls},
            {"a rectangle and its frame",
             [&] {
                 canvas.FillRect(130, 150, 170, 180, red);
                 canvas.FrameRect(300, 150, 360, 200, 6, red);
             },
             besideTheControls},
            {"the same size again, drawing nothing", [&] { canvas.Resize(400, 320); }, besideTheControls},
            {"another size", [&] { clearedFrame(300, 200, [] {}); }, QRect()},
            {"a pen that covers all", [&] { canvas.Line(0, 0, 10, 10, 100000, red); }, QRect()},
        };
        // Sizes the canvas and discards that change, so the first step is measured from a settled
        // picture.
        canvas.Resize(400, 320);
        canvas.TakeChangedRect();
        for (const auto& [name, step, within] : steps) {
            const QImage before = canvas.Picture();
            step();
            const QRect changed = canvas.TakeChangedRect();
            const QImage after = canvas.Picture();
            // Every step here changes pixels, so an empty rectangle would mean a missed change.
            QVERIFY2(!changed.isEmpty(), name);
            if (within.isNull()) {
                QVERIFY2(changed == after.rect(), name);
                continue;
            }
            QVERIFY2(within.contains(changed), name);
            // Scans every pixel. Any change outside the reported rectangle fails with the step's
            // name and position.
            for (int y = 0; y < after.height(); ++y)
                for (int x = 0; x < after.width(); ++x)
                    if (!changed.contains(x, y) && before.pixel(x, y) != after.pixel(x, y))
                        QFAIL(qPrintable(QString("%1: (%2, %3) changed outside").arg(name).arg(x).arg(y)));
        }
    }

    // A pen that covers the whole picture is painted as a fill of the picture, and what it covers is
    // left out: the pixels are those of drawing every call with its full pen.
    void penWiderThanThePictureGivesThePixelsOfTheFullPen_data() {
        // Each row lists calls drawn in one frame. 1 << 20 is 1048576, far wider than the 580 ×
        // 570 window. The far-outside row uses a 2,000,000 pen on a line that starts more than a
        // million pixels away.
        QTest::addColumn<std::vector<DrawCall>>("calls");
        const Rgb red{255, 0, 0};
        const Rgb yellow{255, 255, 0};
        const Rgb green{0, 255, 0};
        const DrawCall smallDot{false, 300, 300, 300, 300, 10, green};
        QTest::newRow("line across, 2^20 wide")
            << std::vector{DrawCall{false, 150, 160, 500, 400, 1 << 20, yellow}};
        QTest::newRow("dot in a corner, 2^20 wide")
            << std::vector{DrawCall{false, 128, 141, 128, 141, 1 << 20, red}};
        QTest::newRow("line from far outside, 2^20 wide")
            << std::vector{DrawCall{false, 300, 300, 1 << 20, -(1 << 20), 1 << 20, yellow}};
        QTest::newRow("line far outside, not reaching in")
            << std::vector{DrawCall{false, 1 << 20, 1 << 20, (1 << 20) + 50, 1 << 20, 2'000'000, yellow}};
        QTest::newRow("widths about what covers the picture") << std::vector{
            DrawCall{false, 150, 160, 152, 160, 1500, red}, DrawCall{false, 150, 160, 152, 160, 1700, yellow},
            DrawCall{false, 150, 160, 152, 160, 1800, red},
            DrawCall{false, 150, 160, 152, 160, 2000, yellow}};
        QTest::newRow("ellipse with the widest pen a pressure gives, drawn as ever")
            << std::vector{DrawCall{true, 295, 295, 305, 305, 32767 / 10, red}};
        // The covering line sits between the two copies of the dot and the ellipse. Only the
        // copies after it may show.
        QTest::newRow("calls before a covering pen are left out, those after are drawn")
            << std::vector{smallDot, DrawCall{true, 200, 200, 260, 230, 40, red},
                           DrawCall{false, 150, 160, 500, 400, 1 << 20, yellow}, smallDot,
                           DrawCall{true, 200, 200, 260, 230, 40, red}};
    }
    // The reference is the bordered background with every call painted at its full pen by
    // QPainter. The canvas draws the same calls inside one frame, and the two are compared pixel
    // by pixel.
    void penWiderThanThePictureGivesThePixelsOfTheFullPen() {
        QFETCH(std::vector<DrawCall>, calls);
        CanvasImage canvas({});
        canvas.Resize(400, 320);
        canvas.FillBackground(127, 140, 527, 460);
        QImage expected = Shown(canvas);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing, false);
            for (const DrawCall& call : calls) call.To(painter);
        }
        canvas.BeginFrame();
        for (const DrawCall& call : calls) call.To(canvas);
        canvas.EndFrame();
        const QImage shown = Shown(canvas);
        QCOMPARE(shown.size(), expected.size());
        int differing = 0;
        QPoint first;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                // Counts every differing pixel but keeps the position of the first only.
                if (shown.pixel(x, y) != expected.pixel(x, y) && differing++ == 0) first = QPoint(x, y);
            }
        }
        QVERIFY2(differing == 0, qPrintable(QString("%1 pixels differ, the first at (%2, %3)")
                                                .arg(differing)
                                                .arg(first.x())
                                                .arg(first.y())));
    }

    // Finger 0's stroke goes from (100, 100) with z 12 to (300, 100) with z 2. On the window it
    // lands 127 right and 140 down.
    void binaryLineStrokesTakeTheirWidthFromThePreviousPressure() {
        const QImage shown =
            DrawnByBinaryCycle(DrawMode::Line, {TouchPoint{100, 100, 12}, TouchPoint{300, 100, 2}});
        const QColor yellow = ToQColor({255, 255, 0});
        // The segment from (227, 240) to (427, 240) is 12 pixels wide: z of its first point.
        QCOMPARE(shown.pixelColor(327, 240), yellow);
        // Half of the 12-pixel width is 6. So y 245 is inside the stroke and y 248 is outside.
        QCOMPARE(shown.pixelColor(327, 245), yellow);
        QVERIFY(shown.pixelColor(327, 248) != yellow);
    }

    // Finger 0 stays at (100, 100) in both entries, and finger 1 stays at (500, 100).
    void binaryMouseMarksEachFingerAndJoinsThemToTheirMidpoint() {
        const QImage shown = DrawnByBinaryCycle(
            DrawMode::Mouse, {TouchPoint{100, 100, 0}, TouchPoint{100, 100, 0}}, TouchPoint{500, 100, 0});
        // Finger 0's marker at (227, 240), finger 1's at (627, 240), each line running to the midpoint
        // (427, 240) in the finger's colour.
        QCOMPARE(shown.pixelColor(227, 240), ToQColor({255, 255, 0}));
        QCOMPARE(shown.pixelColor(627, 240), ToQColor({0, 255, 0}));
        QCOMPARE(shown.pixelColor(300, 240), ToQColor({255, 255, 0}));
        QCOMPARE(shown.pixelColor(550, 240), ToQColor({0, 255, 0}));
        // Below the midpoint, only the dark background shows.
        QCOMPARE(shown.pixelColor(427, 300), QColor(30, 30, 30));
    }
};

QTEST_MAIN(CanvasImageTest)
#include "canvas_image_test.moc"
