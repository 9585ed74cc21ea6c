/*
 * Checks the font helpers of the assets library by drawing text with each font they return and
 * inspecting the result. Data rows pair a font with a sample text, the family it prefers and
 * whether it should come out bold. Three test slots reuse those rows: one checks that the text
 * leaves ink, one that the preferred family is used where it is installed, and one that the point
 * size asked for is kept. Checks that depend on one particular face skip on machines that lack it.
 */
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTest>

#include "assets/fonts.h"

namespace assets = nimbra::assets;

namespace {

// Draws the text centred on a white 300 by 80 canvas and counts the pixels darker than mid grey,
// so a font that draws nothing gives zero.
int InkedPixels(const QFont& font, const QString& text) {
    QImage canvas(300, 80, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(canvas.rect(), Qt::AlignCenter, text);
    painter.end();
    int inked = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) inked += qGray(canvas.pixel(x, y)) < 128 ? 1 : 0;
    }
    return inked;
}

// Decides whether a check that only holds for the face itself can run, since Qt otherwise
// substitutes another family.
bool Installed(const QString& family) {
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

const QString kConfirm = QString::fromUtf8("확인");

}  // namespace

class FontsTest : public QObject {
    Q_OBJECT

  private slots:
    void fontsRenderTheirTexts_data() {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::newRow("heading, Hangul")
            << assets::HeadingFont(20) << kConfirm << assets::kHeadingFamily << true;
        QTest::newRow("heading, caption")
            << assets::HeadingFont(20) << "  I2C  " << assets::kHeadingFamily << true;
        QTest::newRow("display, read-out")
            << assets::DisplayFont(20) << "1234" << assets::kDisplayFamily << true;
        QTest::newRow("Verdana-like, axis label")
            << assets::VerdanaLike(10) << "0.125" << assets::kVerdanaLikeFamily << false;
    }
    void fontsRenderTheirTexts() {
        QFETCH(QFont, font);
        QFETCH(QString, text);
        QFETCH(bool, bold);
        // Twenty inked pixels is the floor for text having been drawn at all; QFontInfo reports
        // the boldness of the face actually resolved, not only the flag set on the QFont.
        QVERIFY(InkedPixels(font, text) > 20);
        QCOMPARE(QFontInfo(font).bold(), bold);
    }

    void fontsUseThePreferredFaceWhenItIsInstalled_data() { fontsRenderTheirTexts_data(); }
    void fontsUseThePreferredFaceWhenItIsInstalled() {
        QFETCH(QFont, font);
        QFETCH(QString, family);
        // Without the face Qt falls back to another family, so the comparison only means something
        // where it is installed.
        if (!Installed(family)) QSKIP("the preferred face is not installed here");
        QCOMPARE(QFontInfo(font).family(), family);
    }

    void fontsKeepThePointSizeAsked_data() {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<int>("pointSize");
        QTest::newRow("heading") << assets::HeadingFont(14) << 14;
        QTest::newRow("display") << assets::DisplayFont(28) << 28;
        QTest::newRow("Verdana-like") << assets::VerdanaLike(9) << 9;
    }
    void fontsKeepThePointSizeAsked() {
        QFETCH(QFont, font);
        QFETCH(int, pointSize);
        QCOMPARE(font.pointSize(), pointSize);
    }

    void headingFontHasRealHangulGlyphs() {
        if (!Installed(assets::kHeadingFamily)) QSKIP("NanumGothic (fonts-nanum) is not installed here");
        const QFont font = assets::HeadingFont(20);
        const QRawFont raw = QRawFont::fromFont(font);
        QVERIFY(raw.isValid());
        // Both the raw face and the font metrics must report each code point, and the drawn text
        // must then leave more ink than the general floor of 20.
        for (const char32_t character : {U'\uD655', U'\uC778'}) {
            QVERIFY(raw.supportsCharacter(character));
            QVERIFY(QFontMetrics(font).inFontUcs4(character));
        }
        QVERIFY(InkedPixels(font, kConfirm) > 50);
    }
};

QTEST_MAIN(FontsTest)
#include "fonts_test.moc"
