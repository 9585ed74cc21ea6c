#include "views/channel/c_text_progress_ctrl.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QtTest>
#include <memory>

namespace nimbra {
namespace {

constexpr int kWaitMs = 10000;
constexpr int kWidth = 200;
constexpr int kHeight = 40;
// Colours no two of which share a zero channel with white: any blend of the bar colour with the text over
// it has no red, any blend of white with the text over it has full red.
const QColor kBar(0, 0, 255);
const QColor kTextOnBar(0, 255, 0);
const QColor kTextOnBack(255, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kMagenta(255, 0, 255);
const QString kLongText(60, QLatin1Char('M'));

struct TextPixels {
    bool onlyBarBlends = true;   // no red left of the boundary
    bool onlyBackBlends = true;  // full red right of it
    bool textOverBar = false;    // green text left of the boundary
    bool textOverBack = false;   // red text right of it
};

TextPixels Inspect(const QImage& image, int boundary) {
    TextPixels found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (x < boundary) {
                if (pixel.red() != 0) found.onlyBarBlends = false;
                if (pixel.green() > 128) found.textOverBar = true;
            } else {
                if (pixel.red() != 255) found.onlyBackBlends = false;
                if (pixel.green() < 128) found.textOverBack = true;
            }
        }
    }
    return found;
}

// Rows with any text in them, over the empty part.
int TextRowsOverBack(const QImage& image) {
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != kWhite) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

}  // namespace

class CTextProgressCtrlTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        bar_ = std::make_unique<CTextProgressCtrl>();
        bar_->SetRange(0, 1000);
        bar_->SetBarColour(kBar);
        bar_->SetTextColour(kTextOnBar);
        bar_->SetTextBackColour(kTextOnBack);
        bar_->SetPaintedHook([this] { ++paints_; });
        paints_ = 0;
    }
    void cleanup() { bar_.reset(); }

    void fillsToThePositionAndTheTextChangesColourAtTheBoundary() {
        Show();
        bar_->SetText(kLongText);
        QCOMPARE(bar_->SetPos(500), 500);
        QTRY_VERIFY_WITH_TIMEOUT(OnScreen().pixelColor(99, 0) == kBar, kWaitMs);

        const QImage image = OnScreen();
        QCOMPARE(image.pixelColor(99, kHeight - 1), kBar);
        QCOMPARE(image.pixelColor(100, 0), kWhite);
        QCOMPARE(image.pixelColor(kWidth - 1, kHeight - 1), kWhite);
        const TextPixels text = Inspect(image, 100);
        QVERIFY(text.onlyBarBlends);
        QVERIFY(text.onlyBackBlends);
        QVERIFY(text.textOverBar);
        QVERIFY(text.textOverBack);
    }

    void positionAboveTheMaximumOrNegativeFillsTheBar() {
        Show();
        QCOMPARE(bar_->SetPos(1500), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(OnScreen().pixelColor(kWidth - 1, 0) == kBar, kWaitMs);
        QCOMPARE(bar_->SetPos(-5), 1000);
        QCOMPARE(bar_->Pos(), 1000);
    }

    void emptyTextShowsThePercentage() {
        Show();
        bar_->SetRange(0, 100);
        bar_->SetPos(33);
        const QImage percentage = RenderedOverMagenta();
        QVERIFY(Inspect(percentage, 66).textOverBar);

        bar_->SetText(QStringLiteral("33%"));
        QCOMPARE(RenderedOverMagenta(), percentage);
        bar_->SetText(QStringLiteral("34%"));
        QVERIFY(RenderedOverMagenta() != percentage);
    }

    // Rendered over magenta without a background: an empty range leaves every pixel as it was.
    void emptyRangeDrawsNothingOfItsOwn() {
        Show();
        bar_->SetText(kLongText);
        bar_->SetPos(500);
        QVERIFY(RenderedOverMagenta().pixelColor(0, 0) == kBar);

        bar_->SetRange(0, 0);
        const int paintsBefore = paints_;
        const QImage image = RenderedOverMagenta();
        QVERIFY(paints_ > paintsBefore);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) QCOMPARE(image.pixelColor(x, y), kMagenta);
    }

    void textAloneWaitsForTheNextRepaintButTheWindowTextRepaints() {
        Show();
        bar_->SetText(QStringLiteral(" "));
        bar_->SetPos(500);
        QTRY_VERIFY_WITH_TIMEOUT(OnScreen().pixelColor(99, 0) == kBar, kWaitMs);
        const QImage blank = OnScreen();
        QVERIFY(!Inspect(blank, 100).textOverBar);

        bar_->SetText(kLongText);
        QCoreApplication::processEvents();
        QCOMPARE(OnScreen(), blank);

        bar_->SetWindowText(QStringLiteral("W"));
        QTRY_VERIFY_WITH_TIMEOUT(Inspect(OnScreen(), 100).textOverBar, kWaitMs);
        QCOMPARE(bar_->Text(), QStringLiteral("W"));

        const int paints = Settled();
        bar_->SetWindowText(QStringLiteral("W"));
        QCOMPARE(Settled(), paints);
    }

    // The owner sets all bars every pass: a position on the same pixel costs no paint.
    void positionOnTheSamePixelDoesNotRepaint() {
        Show();
        bar_->SetPos(500);
        QTRY_VERIFY_WITH_TIMEOUT(paints_ > 0, kWaitMs);
        const int paints = Settled();

        QCOMPARE(bar_->SetPos(502), 502);
        QCOMPARE(Settled(), paints);

        bar_->SetPos(505);
        QTRY_VERIFY_WITH_TIMEOUT(paints_ > paints, kWaitMs);
    }

    // A full bar 200 pixels wide, widened to 400 and then set to half: 200 pixels again, yet the bar must
    // be repainted, since the resize painted it 400 pixels full.
    void resizeMakesTheNextPositionRepaint() {
        Show();
        bar_->SetPos(1000);
        QTRY_VERIFY_WITH_TIMEOUT(OnScreen().pixelColor(kWidth - 1, 0) == kBar, kWaitMs);
        bar_->resize(2 * kWidth, kHeight);
        QTRY_VERIFY_WITH_TIMEOUT(OnScreen().pixelColor(2 * kWidth - 1, 0) == kBar, kWaitMs);

        bar_->SetPos(500);
        QTRY_VERIFY_WITH_TIMEOUT(OnScreen().pixelColor(kWidth, 0) == kWhite, kWaitMs);
        QCOMPARE(OnScreen().pixelColor(kWidth - 1, 0), kBar);
    }

    void hiddenTextShowsOnlyTheTwoParts() {
        Show();
        bar_->SetText(kLongText);
        bar_->SetShowText(false);
        bar_->SetPos(500);
        QTRY_VERIFY_WITH_TIMEOUT(OnScreen().pixelColor(99, 0) == kBar, kWaitMs);
        const TextPixels hidden = Inspect(OnScreen(), 100);
        QVERIFY(!hidden.textOverBar);
        QVERIFY(!hidden.textOverBack);

        bar_->SetShowText(true);
        QTRY_VERIFY_WITH_TIMEOUT(Inspect(OnScreen(), 100).textOverBack, kWaitMs);
    }

    // Before Qt made the widget, its width is not yet the shown one: positions are refused.
    void positionBeforeTheFirstShowIsRefused() {
        QWidget parent;
        auto* child = new CTextProgressCtrl(&parent);
        child->SetRange(0, 1000);
        QCOMPARE(child->SetPos(500), -1);
        QCOMPARE(child->Pos(), 0);
        QCOMPARE(bar_->SetPos(500), -1);
        QCOMPARE(bar_->StepIt(), -1);

        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QCOMPARE(child->SetPos(500), 500);
        parent.hide();
        QCOMPARE(child->SetPos(600), 600);
    }

    // The text is drawn in the application's font whatever font the dialog holding the bar has.
    void textUsesTheApplicationFontNotTheParents() {
        QWidget parent;
        QFont huge = parent.font();
        huge.setPixelSize(60);
        parent.setFont(huge);
        auto* child = new CTextProgressCtrl(&parent);
        child->SetRange(0, 1000);
        child->SetText(kLongText);
        child->SetTextBackColour(kTextOnBack);
        child->setGeometry(0, 0, kWidth, 80);
        parent.resize(kWidth, 80);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        child->SetPos(0);

        QImage image(kWidth, 80, QImage::Format_RGB32);
        image.fill(kWhite);
        child->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        const int rows = TextRowsOverBack(image);
        QVERIFY2(rows > 0 && rows < 40, qPrintable(QString::number(rows)));
    }

    // Texts laid out before are kept: a text shown again, after more others than are kept, looks as it
    // did the first time, and a new application font lays the texts out anew.
    void aTextShownAgainLooksAsTheFirstTimeAndFollowsTheFont() {
        Show();
        bar_->SetPos(0);
        const auto rendered = [this](const QString& text) {
            bar_->SetText(text);
            return RenderedOverMagenta();
        };
        const QImage first = rendered("ch00 : 300");
        for (int value = 0; value < 40; ++value) rendered(QString("ch00 : %1").arg(value));
        QCOMPARE(rendered("ch00 : 300"), first);
        QCOMPARE(rendered("ch00 : 7"), rendered("ch00 : 7"));

        const QFont font = QGuiApplication::font();
        QFont larger = font;
        larger.setPointSizeF(font.pointSizeF() * 2);
        QGuiApplication::setFont(larger);
        const auto restoreFont = qScopeGuard([&font] { QGuiApplication::setFont(font); });
        QVERIFY(rendered("ch00 : 300") != first);
    }

  private:
    void Show() {
        bar_->resize(kWidth, kHeight);
        bar_->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar_.get()));
        QTRY_VERIFY_WITH_TIMEOUT(paints_ > 0, kWaitMs);
    }

    // The pixels the screen shows, not a fresh paint of the widget.
    QImage OnScreen() const {
        return bar_->screen()->grabWindow(bar_->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    QImage RenderedOverMagenta() const {
        QImage image(bar_->size(), QImage::Format_RGB32);
        image.fill(kMagenta);
        bar_->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    }

    // Paints after every posted repaint has been handled.
    int Settled() const {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return paints_;
    }

    std::unique_ptr<CTextProgressCtrl> bar_;
    int paints_ = 0;
};

}  // namespace nimbra

QTEST_MAIN(nimbra::CTextProgressCtrlTest)
#include "c_text_progress_ctrl_test.moc"
