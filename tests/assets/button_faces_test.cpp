/*
 * Checks the button face images from Face, DefaultFaceSize and SmallCloseFace. It covers their
 * sizes, their transparent rounded corners, the tint that fills their middle, the tints they must
 * never contain, and how much darker a pressed face is. Each data-driven slot is paired with a
 * _data function that builds a table; QtTest runs the slot once per row, and QFETCH reads that
 * row's columns. Colour measures come from the pixel census helpers, which work on the images Face
 * returns.
 */
#include <QImage>
#include <QTest>

#include "assets/button_faces.h"
#include "pixel_census.h"

using nimbra::assets::DefaultFaceSize;
using nimbra::assets::Face;
using nimbra::assets::SmallCloseFace;
using nimbra::assets::testing::HasTint;
using nimbra::assets::testing::MeanLuminance;
using nimbra::assets::testing::MiddleOf;
using nimbra::assets::testing::Tint;
using nimbra::assets::testing::TintShare;
namespace faces = nimbra::assets;

// Lets Tint serve as a QTest column type and be read with QFETCH.
Q_DECLARE_METATYPE(Tint)

namespace {

// Every known face id; the first table builds three rows from each one.
constexpr int kAllFaces[] = {
    faces::kRunIdleUp,   faces::kRunIdleDown, faces::kRunRunningUp, faces::kRunRunningDown,
    faces::kPauseNormal, faces::kPausePaused, faces::kCloseUp,      faces::kCloseDown,
    faces::kAboutUp,     faces::kAboutDown,   faces::kCmdUp,        faces::kCmdDown,
    faces::kCmdGreyed,   faces::kRecordOff,   faces::kRecordOn,     faces::kPlayIdle,
    faces::kPlayPlaying, faces::kSendUp,      faces::kSendDown,
};

// Counts only fully opaque pixels; antialiased edge pixels with partial alpha do not count.
int OpaquePixels(const QImage& image) {
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) opaque += image.pixelColor(x, y).alpha() == 255 ? 1 : 0;
    }
    return opaque;
}

}  // namespace

class ButtonFacesTest : public QObject {
    Q_OBJECT

  private slots:
    // Each face is drawn at its default size, at 23 × 24 and at 140 × 60. Three ids outside
    // kAllFaces (12345, -1 and 479) must still give a face of the requested size with the same
    // shape.
    void everyFaceIsDrawnAtTheSizeAskedWithRoundedCorners_data() {
        QTest::addColumn<int>("face");
        QTest::addColumn<QSize>("size");
        for (const int face : kAllFaces) {
            QTest::addRow("%d at its own size", face) << face << DefaultFaceSize(face);
            QTest::addRow("%d at 23x24", face) << face << QSize(23, 24);
            QTest::addRow("%d at 140x60", face) << face << QSize(140, 60);
        }
        QTest::newRow("unknown number") << 12345 << QSize(50, 30);
        QTest::newRow("negative number") << -1 << QSize(24, 24);
        QTest::newRow("resource of another kind") << 479 << QSize(70, 34);
    }
    void everyFaceIsDrawnAtTheSizeAskedWithRoundedCorners() {
        QFETCH(int, face);
        QFETCH(QSize, size);
        const QImage image = Face(face, size);
        QCOMPARE(image.size(), size);
        // More than half the pixels must be opaque; at 70 × 34 that is more than 2380 / 2 = 1190
        // pixels.
        QVERIFY2(OpaquePixels(image) > size.width() * size.height() / 2, "most of a face is opaque");
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2).alpha(), 255);
        // A corner pixel under half alpha shows that the rounding cuts the corners off, not just
        // shades them.
        QVERIFY2(image.pixelColor(0, 0).alpha() < 128, "the corners are rounded off");
        QVERIFY(image.pixelColor(image.width() - 1, image.height() - 1).alpha() < 128);
    }

    // The default sizes: 70 × 34 for the run button's faces, 50 × 30 for the CMD, record, pause
    // and play faces, and 24 × 24 for the X, A and SEND faces.
    void facesHaveTheWindowsSizes_data() {
        QTest::addColumn<int>("face");
        QTest::addColumn<QSize>("size");
        QTest::newRow("RUN") << faces::kRunIdleUp << QSize(70, 34);
        QTest::newRow("STOP pressed") << faces::kRunRunningDown << QSize(70, 34);
        QTest::newRow("CMD greyed") << faces::kCmdGreyed << QSize(50, 30);
        QTest::newRow("Record on") << faces::kRecordOn << QSize(50, 30);
        QTest::newRow("PAUSE paused") << faces::kPausePaused << QSize(50, 30);
        QTest::newRow("Play playing") << faces::kPlayPlaying << QSize(50, 30);
        QTest::newRow("X pressed") << faces::kCloseDown << QSize(24, 24);
        QTest::newRow("A") << faces::kAboutUp << QSize(24, 24);
        QTest::newRow("SEND disabled") << faces::kSendDown << QSize(24, 24);
    }
    void facesHaveTheWindowsSizes() {
        QFETCH(int, face);
        QFETCH(QSize, size);
        QCOMPARE(DefaultFaceSize(face), size);
    }

    // atLeast is the lowest share of the middle region's pixels that must carry the tint. Whole
    // coloured buttons need 0.4 or 0.45, while faces with a smaller coloured shape need only 0.1
    // to 0.25.
    void faceShowsItsColourInTheMiddle_data() {
        QTest::addColumn<int>("face");
        QTest::addColumn<Tint>("tint");
        QTest::addColumn<double>("atLeast");
        QTest::newRow("RUN orange") << faces::kRunIdleUp << Tint::kOrange << 0.45;
        QTest::newRow("RUN pressed orange") << faces::kRunIdleDown << Tint::kOrange << 0.45;
        QTest::newRow("STOP green") << faces::kRunRunningUp << Tint::kGreen << 0.45;
        QTest::newRow("STOP pressed green") << faces::kRunRunningDown << Tint::kGreen << 0.45;
        QTest::newRow("CMD green") << faces::kCmdUp << Tint::kGreen << 0.4;
        QTest::newRow("CMD pressed green") << faces::kCmdDown << Tint::kGreen << 0.4;
        QTest::newRow("PAUSE yellow bars") << faces::kPauseNormal << Tint::kYellow << 0.15;
        QTest::newRow("PAUSE paused red bars") << faces::kPausePaused << Tint::kRed << 0.15;
        QTest::newRow("Play yellow triangle") << faces::kPlayIdle << Tint::kYellow << 0.15;
        QTest::newRow("Play playing red triangle") << faces::kPlayPlaying << Tint::kRed << 0.15;
        QTest::newRow("Record on red dot") << faces::kRecordOn << Tint::kRed << 0.25;
        QTest::newRow("SEND yellow pencil") << faces::kSendUp << Tint::kYellow << 0.1;
    }
    void faceShowsItsColourInTheMiddle() {
        QFETCH(int, face);
        QFETCH(Tint, tint);
        QFETCH(double, atLeast);
        const QImage image = Face(face, DefaultFaceSize(face));
        // Only the middle region is measured, so borders and rounded corners do not dilute the
        // share.
        const double share = TintShare(image, MiddleOf(image), tint);
        QVERIFY2(share >= atLeast, qPrintable(QStringLiteral("share %1").arg(share)));
    }

    void faceLacksTheColourOfItsOtherState_data() {
        QTest::addColumn<int>("face");
        QTest::addColumn<Tint>("tint");
        QTest::newRow("RUN is not green") << faces::kRunIdleUp << Tint::kGreen;
        QTest::newRow("STOP is not orange") << faces::kRunRunningUp << Tint::kOrange;
        QTest::newRow("greyed CMD has no green") << faces::kCmdGreyed << Tint::kGreen;
        QTest::newRow("Record off has no red") << faces::kRecordOff << Tint::kRed;
        QTest::newRow("PAUSE has no red") << faces::kPauseNormal << Tint::kRed;
        QTest::newRow("PAUSE paused has no yellow") << faces::kPausePaused << Tint::kYellow;
        QTest::newRow("Play has no red") << faces::kPlayIdle << Tint::kRed;
        QTest::newRow("Play playing has no yellow") << faces::kPlayPlaying << Tint::kYellow;
    }
    void faceLacksTheColourOfItsOtherState() {
        QFETCH(int, face);
        QFETCH(Tint, tint);
        const QImage image = Face(face, DefaultFaceSize(face));
        // Measured over the whole image; a single pixel of the other state's tint fails the exact
        // 0.0 comparison.
        QCOMPARE(TintShare(image, image.rect(), tint), 0.0);
    }

    void recordFaceIsRedAtItsCentreOnlyWhileRecording() {
        const QImage on = Face(faces::kRecordOn, QSize(50, 30));
        const QImage off = Face(faces::kRecordOff, QSize(50, 30));
        // (25, 15) is the centre of the 50 × 30 face.
        QVERIFY(HasTint(on.pixelColor(25, 15), Tint::kRed));
        QVERIFY(!HasTint(off.pixelColor(25, 15), Tint::kRed));
        // qGray runs from 0 to 255, so above 180 means the idle centre is light but not red.
        QVERIFY2(qGray(off.pixel(25, 15)) > 180, "the idle record face shows a pale circle");
    }

    void pressedFaceLooksPushedIn_data() {
        QTest::addColumn<int>("up");
        QTest::addColumn<int>("down");
        QTest::newRow("RUN") << faces::kRunIdleUp << faces::kRunIdleDown;
        QTest::newRow("STOP") << faces::kRunRunningUp << faces::kRunRunningDown;
        QTest::newRow("X") << faces::kCloseUp << faces::kCloseDown;
        QTest::newRow("A") << faces::kAboutUp << faces::kAboutDown;
        QTest::newRow("CMD") << faces::kCmdUp << faces::kCmdDown;
        QTest::newRow("SEND") << faces::kSendUp << faces::kSendDown;
    }
    // Up and down faces must share a size, differ in their pixels, and the down face's mean
    // luminance must be more than 5 lower.
    void pressedFaceLooksPushedIn() {
        QFETCH(int, up);
        QFETCH(int, down);
        const QSize size = DefaultFaceSize(up);
        QCOMPARE(DefaultFaceSize(down), size);
        const QImage upFace = Face(up, size);
        const QImage downFace = Face(down, size);
        QVERIFY(upFace != downFace);
        QVERIFY2(MeanLuminance(downFace) < MeanLuminance(upFace) - 5.0, "a pressed face is darker");
    }

    // The views' close faces have a fixed 23 × 24 size and take only a pressed flag; pressed must
    // again be more than 5 darker.
    void viewsCloseFacesAreTheirOwnSizeAndPressable() {
        const QImage up = SmallCloseFace(false);
        const QImage down = SmallCloseFace(true);
        QCOMPARE(up.size(), QSize(23, 24));
        QCOMPARE(down.size(), QSize(23, 24));
        QVERIFY(MeanLuminance(down) < MeanLuminance(up) - 5.0);
    }
};

QTEST_MAIN(ButtonFacesTest)
#include "button_faces_test.moc"
