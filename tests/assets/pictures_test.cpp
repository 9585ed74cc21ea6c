/*
 * Checks the generated pictures of the assets library by measuring their pixels rather than
 * comparing them with stored images. Helpers collect the pixels that pass a colour test, reduce
 * them to a centroid, extreme points or connected blobs, and turn a movement into a sense per
 * axis; the colour families come from pixel_census. The panel, icon, key face and view backgrounds
 * are checked for size and for grey or tinted regions at proportional positions. The gesture
 * pictures are checked for distinctness, stroke direction and finger count, and the built-in
 * picture for its range of hues and for detail in every part.
 */
#include <QIcon>
#include <QImage>
#include <QLineF>
#include <QPixmap>
#include <QSet>
#include <QTest>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <functional>

#include "assets/app_icon.h"
#include "assets/built_in_picture.h"
#include "assets/gesture_pictures.h"
#include "assets/key_face.h"
#include "assets/panel_picture.h"
#include "assets/view_backgrounds.h"
#include "pixel_census.h"

namespace assets = nimbra::assets;
using nimbra::assets::testing::HasTint;
using nimbra::assets::testing::Tint;
using nimbra::assets::testing::TintShare;

namespace {

// Grey means a saturation under 12 on Qt's 0 to 255 scale, with the qGray level inside
// darkest..lightest inclusive.
bool IsPlainGrey(const QColor& colour, int darkest, int lightest) {
    const int grey = qGray(colour.rgb());
    return colour.toHsv().hsvSaturation() < 12 && grey >= darkest && grey <= lightest;
}

// Where the gesture pictures put the finger: the touch point's colour, told apart from the strokes.
bool IsTouchPoint(const QColor& colour) {
    return std::abs(colour.red() - 229) < 30 && std::abs(colour.green() - 85) < 30 &&
           std::abs(colour.blue() - 43) < 30;
}

// Scans row by row, so the points come out in reading order; an empty result means no pixel passed
// the test.
QVector<QPoint> PixelsWhere(const QImage& image, const std::function<bool(const QColor&)>& wanted) {
    QVector<QPoint> found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (wanted(image.pixelColor(x, y))) found.append(QPoint(x, y));
        }
    }
    return found;
}

// Mean position of the points; the set must not be empty, and the caller checks that first.
QPointF Centroid(const QVector<QPoint>& points) {
    QPointF sum;
    for (const QPoint& point : points) sum += point;
    return sum / points.size();
}

// Starts from the origin itself, so an empty set returns from; on ties the first point met in
// reading order is kept.
QPointF FarthestFrom(const QVector<QPoint>& points, const QPointF& from) {
    QPointF farthest = from;
    for (const QPoint& point : points) {
        if (QLineF(from, point).length() > QLineF(from, farthest).length()) farthest = point;
    }
    return farthest;
}

// The point of a two-leg stroke where it turns: the stroke pixel farthest from the line between its ends.
QPointF FarthestFromLine(const QVector<QPoint>& points, const QLineF& line) {
    // Unit vector along the line; the cross product of each offset with it gives the perpendicular
    // distance. Example: line (0,0)-(10,0) gives along (1,0), and point (5,7) gives |5*0 - 7*1| =
    // 7.
    const QPointF along = QPointF(line.dx(), line.dy()) / line.length();
    QPointF farthest = line.p1();
    // Starting below zero means the first point is always taken, even one lying on the line.
    qreal farthestDistance = -1.0;
    for (const QPoint& point : points) {
        const QPointF offset = point - line.p1();
        const qreal distance = std::abs(offset.x() * along.y() - offset.y() * along.x());
        if (distance > farthestDistance) {
            farthestDistance = distance;
            farthest = point;
        }
    }
    return farthest;
}

// The sense of a movement on each axis: -1, 0 or 1, ignoring wobbles of a stroke's width.
QPoint Heading(const QPointF& from, const QPointF& to) {
    // Only a change of more than 15 pixels counts: a move of (40, -3) gives (1, 0), and one of
    // (-20, 18) gives (-1, 1).
    const auto sense = [](qreal delta) { return delta > 15 ? 1 : (delta < -15 ? -1 : 0); };
    return QPoint(sense(to.x() - from.x()), sense(to.y() - from.y()));
}

// Counts the 4-connected groups of passing pixels that have at least smallest pixels, using an
// explicit stack instead of recursion; smaller groups are filled and marked seen but not counted.
int SeparateBlobs(const QImage& image, const std::function<bool(const QColor&)>& wanted, int smallest) {
    // One flag per pixel, indexed y * width + x, so each pixel joins at most one blob.
    QVector<bool> seen(image.width() * image.height(), false);
    int blobs = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (seen[y * image.width() + x] || !wanted(image.pixelColor(x, y))) continue;
            int size = 0;
            QVector<QPoint> stack{QPoint(x, y)};
            // Marked when pushed rather than when popped, so a pixel reachable from two neighbours
            // goes on the stack only once.
            seen[y * image.width() + x] = true;
            while (!stack.isEmpty()) {
                const QPoint at = stack.takeLast();
                ++size;
                for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint next = at + step;
                    if (!image.rect().contains(next) || seen[next.y() * image.width() + next.x()]) continue;
                    if (!wanted(image.pixelColor(next))) continue;
                    seen[next.y() * image.width() + next.x()] = true;
                    stack.append(next);
                }
            }
            if (size >= smallest) ++blobs;
        }
    }
    return blobs;
}

// Stroke pixels are those of the yellow family in pixel_census.
bool IsStroke(const QColor& colour) {
    return HasTint(colour, Tint::kYellow);
}

}  // namespace

class PicturesTest : public QObject {
    Q_OBJECT

  private slots:
    void panelIsPlainGreyBelowTheLogo_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("window size") << QSize(492, 284);
        QTest::newRow("double") << QSize(984, 568);
        QTest::newRow("half") << QSize(246, 142);
    }
    void panelIsPlainGreyBelowTheLogo() {
        QFETCH(QSize, size);
        const QImage panel = assets::PanelPicture(size);
        QCOMPARE(panel.size(), size);
        // The logo band scales with the height at 40 of 284 rows, which gives 40 at the window
        // size, 80 at double and 20 at half; three pixels at each edge are left out for the frame.
        const int belowLogo = size.height() * 40 / 284;
        for (int y = belowLogo; y < size.height() - 3; ++y) {
            for (int x = 3; x < size.width() - 3; ++x) {
                if (!IsPlainGrey(panel.pixelColor(x, y), 155, 185)) {
                    QFAIL(qPrintable(QStringLiteral("not plain grey at %1, %2").arg(x).arg(y)));
                }
            }
        }
        // Eight pixels in from the corner lies inside the frame, while the bottom-centre pixel is
        // on the frame and must be over 20 grey levels darker.
        const QPoint lowerRight(size.width() - 8, size.height() - 8);
        QVERIFY(IsPlainGrey(panel.pixelColor(lowerRight), 160, 175));
        QVERIFY2(
            qGray(panel.pixel(size.width() / 2, size.height() - 1)) < qGray(panel.pixel(lowerRight)) - 20,
            "a darker border frames the panel");
    }

    void panelShowsTheLogoAtItsTopLeft_data() { panelIsPlainGreyBelowTheLogo_data(); }
    void panelShowsTheLogoAtItsTopLeft() {
        QFETCH(QSize, size);
        const QImage panel = assets::PanelPicture(size);
        // The logo corner scales like the panel: 170 by 32 pixels at 492 by 284, and 340 by 64 at
        // double.
        const QRect logoCorner(0, 0, size.width() * 170 / 492, size.height() * 32 / 284);
        int marked = 0;
        for (int y = logoCorner.top() + 2; y <= logoCorner.bottom(); ++y) {
            // Each row's reference is the pixel in the panel's middle column, taken as background;
            // a pixel counts as logo when its grey differs from it by more than 40.
            const int plain = qGray(panel.pixel(size.width() / 2, y));
            for (int x = logoCorner.left() + 2; x <= logoCorner.right(); ++x) {
                if (std::abs(qGray(panel.pixel(x, y)) - plain) > 40) ++marked;
            }
        }
        // More than a twentieth of the corner must be marked, which is 272 of its 5440 pixels at
        // the window size.
        QVERIFY2(marked > logoCorner.width() * logoCorner.height() / 20,
                 qPrintable(QStringLiteral("only %1 pixels of logo").arg(marked)));
        QVERIFY2(TintShare(panel, logoCorner, Tint::kRed) > 0.0, "the emblem's touch point is red");
    }

    void iconComesInEverySizeWithTheEmblem_data() {
        QTest::addColumn<int>("pixels");
        // addRow names each row after its size, such as "16".
        for (const int pixels : {16, 32, 48, 64}) QTest::addRow("%d", pixels) << pixels;
    }
    void iconComesInEverySizeWithTheEmblem() {
        QFETCH(int, pixels);
        const QIcon icon = assets::AppIcon();
        QVERIFY(icon.availableSizes().contains(QSize(pixels, pixels)));
        const QImage image = icon.pixmap(QSize(pixels, pixels)).toImage();
        QCOMPARE(image.size(), QSize(pixels, pixels));
        QVERIFY(HasTint(image.pixelColor(pixels / 2, pixels / 2), Tint::kRed));
        QVERIFY2(image.pixelColor(0, 0).alpha() < 128, "rounded corners");
    }

    void gesturePicturesAreAllDifferent() {
        QVector<QImage> pictures;
        for (int code = 0; code < assets::kGesturePictureCount; ++code) {
            pictures.append(assets::GesturePicture(code));
            QCOMPARE(pictures.back().size(), QSize(250, 167));
        }
        // Compares every pair once, n(n-1)/2 comparisons for n pictures, and the message names the
        // two codes that matched.
        for (int a = 0; a < pictures.size(); ++a) {
            for (int b = a + 1; b < pictures.size(); ++b) {
                QVERIFY2(pictures[a] != pictures[b],
                         qPrintable(QStringLiteral("codes %1 and %2").arg(a).arg(b)));
            }
        }
    }

    void unknownGestureShowsTheEmptyPicture_data() {
        QTest::addColumn<int>("code");
        QTest::newRow("below") << -1;
        QTest::newRow("just above") << assets::kGesturePictureCount;
        QTest::newRow("far above") << 1000;
    }
    void unknownGestureShowsTheEmptyPicture() {
        QFETCH(int, code);
        // Code 0 is taken as the empty picture: codes out of range on either side must equal it,
        // and it must have neither stroke nor touch-point pixels.
        const QImage none = assets::GesturePicture(0);
        QCOMPARE(assets::GesturePicture(code), none);
        QVERIFY(PixelsWhere(none, IsStroke).isEmpty());
        QVERIFY(PixelsWhere(none, IsTouchPoint).isEmpty());
    }

    // The arrow starts at the touch point; its legs run the way the gesture's name says.
    void strokeRunsTheWayItsNameSays_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QPoint>("firstLeg");
        QTest::addColumn<QPoint>("secondLeg");
        const QPoint none(0, 0);
        // Each leg is a sense per axis as Heading returns it, and a null second leg marks a
        // one-leg stroke; the check rows have diagonal legs, so down + right is (1, 1).
        const QPoint down(0, 1), up(0, -1), left(-1, 0), right(1, 0);
        QTest::newRow("DOWN") << 1 << down << none;
        QTest::newRow("UP") << 2 << up << none;
        QTest::newRow("LEFT") << 3 << left << none;
        QTest::newRow("RIGHT") << 4 << right << none;
        QTest::newRow("UP-RIGHT") << 5 << up << right;
        QTest::newRow("UP-LEFT") << 6 << up << left;
        QTest::newRow("DOWN-RIGHT") << 7 << down << right;
        QTest::newRow("DOWN-LEFT") << 8 << down << left;
        QTest::newRow("RIGHT-DOWN") << 9 << right << down;
        QTest::newRow("LEFT-DOWN") << 10 << left << down;
        QTest::newRow("RIGHT-UP") << 11 << right << up;
        QTest::newRow("LEFT-UP") << 12 << left << up;
        QTest::newRow("CHECK-DOWN") << 13 << down + right << up + right;
        QTest::newRow("CHECK-UP") << 14 << up + right << down + right;
    }
    void strokeRunsTheWayItsNameSays() {
        QFETCH(int, code);
        QFETCH(QPoint, firstLeg);
        QFETCH(QPoint, secondLeg);
        const QImage picture = assets::GesturePicture(code);
        const QVector<QPoint> touch = PixelsWhere(picture, IsTouchPoint);
        const QVector<QPoint> stroke = PixelsWhere(picture, IsStroke);
        QVERIFY(!touch.isEmpty());
        QVERIFY(!stroke.isEmpty());
        // The stroke is taken to begin at the centre of the touch point and to end at the stroke
        // pixel farthest from it.
        const QPointF start = Centroid(touch);
        const QPointF end = FarthestFrom(stroke, start);
        if (secondLeg.isNull()) {
            QCOMPARE(Heading(start, end), firstLeg);
            return;
        }
        // For two legs, the turn is the stroke pixel farthest from the start-end chord, and each
        // leg is checked on its own.
        const QPointF turn = FarthestFromLine(stroke, QLineF(start, end));
        QCOMPARE(Heading(start, turn), firstLeg);
        QCOMPARE(Heading(turn, end), secondLeg);
    }

    void touchPicturesShowEachFinger_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("fingers");
        QTest::newRow("CLICK") << 15 << 1;
        QTest::newRow("DOUBLE-CLICK") << 16 << 1;
        QTest::newRow("ENTER-1st") << 18 << 1;
        QTest::newRow("ENTER-2nd") << 19 << 2;
        QTest::newRow("ENTER-3rd") << 20 << 3;
        QTest::newRow("a stroke starts at one finger") << 7 << 1;
    }
    void touchPicturesShowEachFinger() {
        QFETCH(int, code);
        QFETCH(int, fingers);
        // Each finger must be a separate touch-colour blob of at least 20 pixels, so smaller
        // scraps of that colour do not count as fingers.
        QCOMPARE(SeparateBlobs(assets::GesturePicture(code), IsTouchPoint, 20), fingers);
    }

    void builtInPictureIsColourful() {
        const QImage picture = assets::BuiltInPicture(0);
        QCOMPARE(picture.size(), QSize(200, 200));
        QVERIFY(!picture.hasAlphaChannel());
        QVector<int> sectors(12, 0);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor colour = picture.pixelColor(x, y).toHsv();
                // Only clearly coloured pixels are counted, into twelve 30-degree hue sectors;
                // greys report hue -1 but have saturation 0, so they never reach the index.
                // Example: hue 200 goes to sector 6.
                if (colour.hsvSaturation() > 60 && colour.value() > 60) ++sectors[colour.hsvHue() / 30];
            }
        }
        // A sector needs 1% of the pixels, 400 of the 40000, and at least four sectors must reach
        // that.
        const int enough = picture.width() * picture.height() / 100;
        QVERIFY2(std::count_if(sectors.begin(), sectors.end(),
                               [enough](int count) { return count >= enough; }) >= 4,
                 "at least four clearly different hues");
    }

    // Zooming in shows a part of the picture at a time: every part must have something to see.
    void builtInPictureHasDetailEverywhere() {
        const QImage picture = assets::BuiltInPicture(0);
        // Sixteen 50 by 50 tiles cover the 200 by 200 picture, and each needs at least eight
        // distinct colours.
        for (int top = 0; top < 200; top += 50) {
            for (int left = 0; left < 200; left += 50) {
                QSet<QRgb> colours;
                for (int y = top; y < top + 50; ++y) {
                    for (int x = left; x < left + 50; ++x) colours.insert(picture.pixel(x, y));
                }
                QVERIFY2(colours.size() >= 8,
                         qPrintable(QStringLiteral("plain at %1, %2").arg(left).arg(top)));
            }
        }
    }

    void builtInPictureOutsideTheListIsPlain_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("before") << -1;
        // These are the indices just outside the list on each side.
        QTest::newRow("after") << assets::kBuiltInPictureCount;
    }
    void builtInPictureOutsideTheListIsPlain() {
        QFETCH(int, index);
        const QImage picture = assets::BuiltInPicture(index);
        QCOMPARE(picture.size(), QSize(200, 200));
        for (int y = 0; y < picture.height(); ++y) {
            // Every pixel must equal the top-left one, so the picture is a single flat colour at
            // the normal size.
            for (int x = 0; x < picture.width(); ++x) QCOMPARE(picture.pixel(x, y), picture.pixel(0, 0));
        }
    }

    void keyFaceShowsWhetherItIsLit_data() {
        QTest::addColumn<bool>("lit");
        QTest::newRow("idle") << false;
        QTest::newRow("lit") << true;
    }
    void keyFaceShowsWhetherItIsLit() {
        QFETCH(bool, lit);
        const QImage key = assets::KeyFace(lit);
        QCOMPARE(key.size(), QSize(58, 58));
        QVERIFY(!key.hasAlphaChannel());
        // Pixel (29, 29) is the centre of the 58 by 58 face: red there when lit, and a light grey
        // of level 200 or more when idle.
        const QColor centre = key.pixelColor(29, 29);
        QCOMPARE(HasTint(centre, Tint::kRed), lit);
        if (!lit) QVERIFY(IsPlainGrey(centre, 200, 255));
    }

    void viewBackgroundsAreGreyGradients_data() {
        QTest::addColumn<QImage>("background");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("lightAtBothEnds");
        QTest::newRow("array and screen views") << assets::ViewBackground() << QSize(972, 667) << false;
        QTest::newRow("a resized view")
            << assets::ViewBackground(QSize(400, 300)) << QSize(400, 300) << false;
        QTest::newRow("channel view")
            << assets::ChannelViewBackground(QSize(600, 500)) << QSize(600, 500) << true;
    }
    void viewBackgroundsAreGreyGradients() {
        QFETCH(QImage, background);
        QFETCH(QSize, size);
        QFETCH(bool, lightAtBothEnds);
        QCOMPARE(background.size(), size);
        const int x = size.width() / 2;
        // Every pixel of the middle column must be grey, at level 100 or lighter.
        for (int y = 0; y < size.height(); ++y) QVERIFY(IsPlainGrey(background.pixelColor(x, y), 100, 255));
        // Samples at 5%, 50% and 95% of the height, away from the very edges: rows 33, 333 and 633
        // for a height of 667.
        const int top = qGray(background.pixel(x, size.height() / 20));
        const int middle = qGray(background.pixel(x, size.height() / 2));
        const int bottom = qGray(background.pixel(x, size.height() * 19 / 20));
        // The channel view must be darker in the middle than at both ends by over 20 levels; the
        // others must darken from top to bottom by over 40.
        if (lightAtBothEnds) {
            QVERIFY(top > middle + 20);
            QVERIFY(bottom > middle + 20);
        } else {
            QVERIFY(top > bottom + 40);
        }
    }
};

QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
