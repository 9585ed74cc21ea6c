/*
 * Checks that ComposeGraphCapture pastes each window's client image into one picture sized to
 * cover every window's CaptureOutline rectangle, with a band above each client painted in kFrame
 * and holding white text. The first test runs three frame shapes through CaptureOutline and then
 * reads pixels back from the composed picture. The second stacks tiles to show that later windows
 * cover earlier ones, that uncovered area keeps the given background, and that an empty window
 * list gives a null image.
 */
#include "views/channel/graph_capture.h"

#include <QTest>

using namespace nimbra;

namespace {

// Colour the band above a client is painted in; kBackground differs from it and from every window
// fill used here.
const QColor kFrame(48, 48, 48);
const QColor kBackground(1, 2, 3);

QImage Filled(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Bounds are inclusive, matching QRect's right() and bottom(); any white pixel is taken as drawn
// title text.
bool HasWhiteIn(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == QColor(Qt::white)) return true;
    return false;
}

}  // namespace

class GraphCaptureTest : public QObject {
    Q_OBJECT

  private slots:
    // Windows with the frames different window managers give them: the band above each client holds
    // its title, whether the frame has room for it or not.
    void eachWindowHasItsTitleInTheBandAboveIt() {
        struct Case {
            const char* name;
            QRect frame;
            QRect client;
            QRect outline;
        };
        const Case cases[] = {
            {"title bar", {100, 50, 208, 228}, {104, 74, 200, 200}, {100, 50, 208, 228}},
            {"no frame", {100, 50, 200, 200}, {100, 50, 200, 200}, {100, 30, 200, 220}},
            {"thin frame", {98, 48, 204, 204}, {100, 50, 200, 200}, {98, 30, 204, 222}},
        };
        for (const Case& c : cases) {
            const CapturedWindow window{c.frame, c.client, Filled(c.client.size(), Qt::red), "ch07"};
            QCOMPARE(CaptureOutline(window), c.outline);
            const QImage picture = ComposeGraphCapture({window}, kBackground);
            QCOMPARE(picture.size(), c.outline.size());
            // For "no frame" the outline starts at (100,30), so the client lands at (0,20) in the
            // picture and its far corner at (199,219).
            const QPoint client = c.client.topLeft() - c.outline.topLeft();
            QCOMPARE(picture.pixelColor(client), QColor(Qt::red));
            QCOMPARE(picture.pixelColor(client + QPoint(199, 199)), QColor(Qt::red));
            const int band = c.client.top() - c.outline.top();
            QVERIFY2(HasWhiteIn(picture, QRect(0, 0, 60, band)), c.name);
            // Near the right edge and halfway down the band, past the title text, only plain band
            // colour is expected.
            QCOMPARE(picture.pixelColor(c.outline.width() - 2, band / 2), kFrame);
        }
    }

    // Two tiles one above the other without frames: the lower one's band lies over the upper one's
    // bottom, and what is not covered by any window keeps the background.
    void laterWindowsLieOverEarlierOnes() {
        const CapturedWindow upper{{0, 0, 100, 100}, {0, 0, 100, 100}, Filled({100, 100}, Qt::blue), "upper"};
        const CapturedWindow lower{
            {0, 100, 100, 100}, {0, 100, 100, 100}, Filled({100, 100}, Qt::green), "lower"};
        const CapturedWindow beside{
            {300, 100, 50, 50}, {300, 100, 50, 50}, Filled({50, 50}, Qt::red), "beside"};
        const QImage picture = ComposeGraphCapture({upper, lower, beside}, kBackground);
        // Each frameless tile gets a 20-pixel band above it, so the picture spans x 0 to 350 and y
        // -20 to 200 in desktop terms.
        QCOMPARE(picture.size(), QSize(350, 220));
        QCOMPARE(picture.pixelColor(50, 30), QColor(Qt::blue));
        // Picture (95,115) is desktop (95,95), inside the lower tile's band, which is drawn over
        // the bottom of the blue tile.
        QCOMPARE(picture.pixelColor(95, 115), kFrame);
        QCOMPARE(picture.pixelColor(50, 125), QColor(Qt::green));
        QCOMPARE(picture.pixelColor(200, 50), kBackground);
        QVERIFY(ComposeGraphCapture({}, kBackground).isNull());
    }
};

QTEST_MAIN(GraphCaptureTest)
#include "graph_capture_test.moc"
