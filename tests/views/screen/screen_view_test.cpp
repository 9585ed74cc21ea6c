#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "assets/built_in_picture.h"
#include "assets/gesture_pictures.h"
#include "assets/key_face.h"
#include "link/frame_decoder.h"
#include "link/record_encoder.h"
#include "settings/settings_location.h"
#include "tests/link/recording_output.h"
#include "tests/support/simulated_main_window.h"
#include "tests/support/view_bench.h"
#include "views/screen/c_screen.h"
#include "views/screen/history_dialog.h"
#include "views/screen/screen_view_factory.h"

using namespace nimbra;

namespace {

class PaintCounter final : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

}  // namespace

namespace {

// The picture as the canvas draws it scaled into a target of that size.
QImage ScaledAsDrawn(const QImage& picture, QSize size) {
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&drawn);
    painter.drawImage(QRect(QPoint(0, 0), size), picture);
    return drawn;
}

QImage Region(const QImage& image, QRect area) {
    return image.copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A picture file of one colour, as a user would insert it.
QString PictureFile(const QTemporaryDir& folder, const char* name, QSize size, QColor colour) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    const QString path = folder.path() + "/" + name;
    picture.save(path);
    return path;
}

// Share of the picture's pixels in the colour.
double ShareOf(const QImage& image, QColor colour) {
    qsizetype matching = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) matching += image.pixelColor(x, y).rgb() == colour.rgb();
    return static_cast<double>(matching) / static_cast<double>(image.width() * image.height());
}

}  // namespace

class ScreenViewTest : public QObject {
    Q_OBJECT

  private:
    void Open() {
        view_ = std::make_unique<CScreen>(bench_->owner, bench_->Services());
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    }
    template <typename Widget>
    Widget* Find(const char* name) {
        return testing::FindControl<Widget>(*view_, name);
    }
    void Click(const char* name) { testing::ClickControl(*view_, name); }
    int Saved(const char* key) { return bench_->Saved(key); }
    void Reply(std::string_view text) { bench_->Reply(text); }
    QColor CanvasPixel(int x, int y) { return view_->ShownCanvas().pixelColor(x, y); }
    // The window as the screen shows it: what its paints have put there, not a fresh rendering.
    QImage OnScreen() { return view_->screen()->grabWindow(view_->winId()).toImage(); }

    std::unique_ptr<testing::ViewBench> bench_;
    std::unique_ptr<CScreen> view_;

  private slots:
    void init() { bench_ = std::make_unique<testing::ViewBench>(); }
    void cleanup() {
        view_.reset();
        bench_.reset();
    }

    void opensInTheDrawFunctionWithAnEightHundredByFourEightyCanvas() {
        bench_->settings.WriteString(kNimbraSection, "Button", "1");
        bench_->settings.WriteString(kNimbraSection, "linemode", "1");
        bench_->settings.WriteString(kNimbraSection, "dotmode", "0");
        bench_->settings.WriteString(kNimbraSection, "m_line_size", "7");
        bench_->state.Modify([](AcquisitionData& data) { data.screenSizeX = 1024; });
        Open();
        QTRY_COMPARE(view_->size(), QSize(980, 730));
        QVERIFY(Find<QCheckBox>("drawBox")->isChecked());
        QVERIFY(!Find<QCheckBox>("buttonBox")->isChecked());
        QVERIFY(Find<QRadioButton>("lineRadio")->isChecked());
        QCOMPARE(Saved("Draw"), 1);
        QCOMPARE(Saved("Button"), 0);
        QCOMPARE(Find<QLineEdit>("sizeField")->text(), QString("7"));
        QCOMPARE(Find<QLineEdit>("xField")->text(), QString("800"));
        QCOMPARE(Find<QPushButton>("startButton")->text(), QString("START"));
        QCOMPARE(bench_->state.Snapshot().screenSizeX, 800);
        // The canvas: dark inside a light 2-pixel border, its top-left corner at (127, 140).
        QTRY_COMPARE(CanvasPixel(127, 140), QColor(250, 250, 250));
        QCOMPARE(CanvasPixel(130, 143), QColor(30, 30, 30));
        QCOMPARE(CanvasPixel(126 + 800, 139 + 480), QColor(250, 250, 250));
    }

    void emptySizeFieldsGiveTheSmallestCanvas() {
        Open();
        auto* x = Find<QLineEdit>("xField");
        x->selectAll();
        QTest::keyClick(x, Qt::Key_Delete);
        auto* y = Find<QLineEdit>("yField");
        y->selectAll();
        QTest::keyClick(y, Qt::Key_Delete);
        QTRY_COMPARE(view_->size(), QSize(580, 570));
        Click("autoSizeBox");
        QCOMPARE(Saved("AutoSize"), 1);
        QTRY_COMPARE(view_->size(), QSize(980, 730));
    }

    void aDeclaredPanelLargerThanTheScreensIsBoundedByThem() {
        Open();
        bench_->state.Modify([](AcquisitionData& data) {
            data.screenSizeX = 65535;
            data.screenSizeY = 65535;
        });
        Click("autoSizeBox");
        const QSize bound = CanvasImage::LargestWindowFor(view_->screen()->virtualSize());
        QVERIFY(bound.width() < 65535 && bound.height() < 65535);
        QTRY_COMPARE(view_->size(), bound);
        QCOMPARE(view_->ShownCanvas().size(), bound);
    }

    void theFunctionBoxesActAsOneGroup() {
        Open();
        Click("buttonBox");
        QVERIFY(Find<QCheckBox>("buttonBox")->isChecked());
        QVERIFY(!Find<QCheckBox>("drawBox")->isChecked());
        QVERIFY(!Find<QRadioButton>("dotRadio")->isEnabled());
        QCOMPARE(Saved("Button"), 1);
        QCOMPARE(Saved("Draw"), 0);
        Click("pictureBox");
        QVERIFY(!Find<QCheckBox>("buttonBox")->isChecked());
        QVERIFY(Find<QPushButton>("insertPictureButton")->isEnabled());
        QCOMPARE(Saved("Picture"), 1);
        Click("drawBox");
        QVERIFY(Find<QRadioButton>("dotRadio")->isEnabled());
        QVERIFY(!Find<QPushButton>("insertPictureButton")->isEnabled());
        // Clicking the chosen box again keeps it chosen.
        Click("drawBox");
        QVERIFY(Find<QCheckBox>("drawBox")->isChecked());
        QCOMPARE(Saved("Draw"), 1);
    }

    void theDrawingModesSendTheirCommandAndAreKept() {
        Open();
        Click("lineRadio");
        Click("mouseRadio");
        Click("dotRadio");
        QCOMPARE(bench_->sent, (std::vector<std::string>{"n", "m", "m"}));
        QCOMPARE(Saved("dotmode"), 1);
        QCOMPARE(Saved("mousemode"), 0);
        Click("lineRadio");
        QCOMPARE(Saved("linemode"), 1);
        QCOMPARE(Saved("dotmode"), 0);
        QVERIFY(view_->WantsLineMode());
        auto* size = Find<QLineEdit>("sizeField");
        size->selectAll();
        QTest::keyClicks(size, "14");
        QCOMPARE(Saved("m_line_size"), 14);
        Click("touchCountEnableBox");
        QCOMPARE(Saved("touchCntButton"), 1);
    }

    void startStopTwiceQuicklyAndTheCloseButton() {
        Open();
        Click("startButton");
        QVERIFY(view_->IsUpdating());
        Click("startButton");
        Click("startButton");
        Click("startButton");
        QCOMPARE(Find<QPushButton>("startButton")->text(), QString("START"));
        QVERIFY(!view_->IsUpdating());

        // Enter and Esc do not close the view.
        QTest::keyClick(view_.get(), Qt::Key_Escape);
        QTest::keyClick(view_.get(), Qt::Key_Return);
        QVERIFY(view_->isVisible());

        Click("startButton");
        QTest::mouseClick(Find<QAbstractButton>("closeButton"), Qt::LeftButton);
        QVERIFY(!view_->IsUpdating());
        QTRY_VERIFY(!view_->isVisible());
        QCOMPARE(bench_->boxClears, 1);
    }

    void aBridgeReplysPointIsShownAndDrawn() {
        bench_->protocolMode = 2;
        Reply("$0000640032FFFFFFFF#OK");
        Open();
        Click("startButton");
        QTRY_COMPARE(Find<QLineEdit>("statusLine")->text(), QString("[X1:100][Y1:50]"));
        QCOMPARE(Find<QLineEdit>("touchCountField")->text(), QString(" 1"));
        QTRY_COMPARE(CanvasPixel(227, 190), QColor(229, 85, 43));
        // The drawing survives a repaint of the window.
        view_->repaint();
        QCOMPARE(view_->grab().toImage().pixelColor(227, 190), QColor(229, 85, 43));
        // Stopped first: a running cycle would draw the point again at once.
        Click("startButton");
        QTRY_VERIFY(!view_->IsUpdating());
        Click("clearButton");
        QTRY_COMPARE(CanvasPixel(227, 190), QColor(30, 30, 30));
    }

    void theHistoryBoxShowsTheRecordsOfTouchingCycles() {
        bench_->protocolMode = 1;
        Reply("$0000640032FFFFFFFF#OK");
        Open();
        Click("historyBox");
        QVERIFY(view_->History() != nullptr);
        QVERIFY(view_->History()->isVisible());
        Click("startButton");
        auto* list = view_->History()->findChild<QTableView*>();
        QVERIFY(list != nullptr);
        QTRY_VERIFY(list->model()->rowCount() > 2);
        QCOMPARE(list->model()->index(0, 4).data().toString(), QString("Touch"));
        Click("historyBox");
        QVERIFY(!view_->History()->isVisible());
    }

    // The key under the finger is lit while the finger is down and goes out 300 ms after it lifts.
    void theKeyPanelLightsTheTouchedKey() {
        bench_->protocolMode = 2;
        Open();
        Click("buttonBox");
        QCOMPARE(Saved("Button"), 1);
        QVERIFY(!Find<QRadioButton>("dotRadio")->isEnabled());
        // Key 9 of 6 x 4 keys on an 800 x 480 panel: column 2, row 1 of 120-pixel keys.
        const QPoint key9(142 + 2 * 120 + 54, 155 + 1 * 120 + 54);
        const QColor idle = assets::KeyFace(false).pixelColor(29, 29);
        const QColor lit = assets::KeyFace(true).pixelColor(29, 29);
        QTRY_COMPARE(CanvasPixel(key9.x(), key9.y()), idle);
        Reply("$0000FA0082FFFFFFFF#OK");
        Click("startButton");
        QTRY_COMPARE(CanvasPixel(key9.x(), key9.y()), lit);
        Reply("$00FFFFFFFFFFFFFFFF#OK");
        QTRY_COMPARE(CanvasPixel(key9.x(), key9.y()), idle);
    }

    // Leaving a function while the view runs leaves nothing of it behind: no key face drawn later by
    // its timer, no gesture picture over the new function's canvas.
    void switchingFunctionsWhileRunningLeavesNothingBehind() {
        bench_->protocolMode = 2;
        Reply("$0000FA0082FFFFFFFF#OK");
        Open();
        Click("buttonBox");
        Click("startButton");
        const QPoint key9(142 + 2 * 120 + 54, 155 + 1 * 120 + 54);
        QTRY_COMPARE(CanvasPixel(key9.x(), key9.y()), assets::KeyFace(true).pixelColor(29, 29));
        Click("startButton");
        QTRY_VERIFY(!view_->IsUpdating());
        Click("drawBox");
        QTRY_COMPARE(CanvasPixel(key9.x(), key9.y()), QColor(30, 30, 30));
        // Longer than the lit key's 300 ms: its timer must not draw the key again.
        QTest::qWait(400);
        QCOMPARE(CanvasPixel(key9.x(), key9.y()), QColor(30, 30, 30));
    }

    // A touch enters; lifting it leaves; a quick touch is a click, then the recognizer rests.
    void theGestureFrameShowsEachRecognisedGesture() {
        bench_->protocolMode = 2;
        Open();
        Click("gestureBox");
        QCOMPARE(bench_->sent.back(), std::string("m"));
        const QRect frame(450, 8, 186, 124);
        const auto showing = [&](int code) {
            return Region(view_->ShownCanvas(), frame) ==
                   ScaledAsDrawn(assets::GesturePicture(code), frame.size());
        };
        QTRY_VERIFY(showing(0));
        Reply("$0000640032FFFFFFFF#OK");
        Click("startButton");
        QTRY_VERIFY(showing(18));
        Reply("$00FFFFFFFFFFFFFFFF#OK");
        QTRY_VERIFY(!showing(18));
        QTRY_VERIFY_WITH_TIMEOUT(showing(0), 5000);
    }

    void thePictureViewerShowsInsertsAndDeletesPictures() {
        Open();
        Click("pictureBox");
        QVERIFY(Find<QCheckBox>("zoomBox")->isChecked());
        const QRect viewer(139, 234, 200, 200);
        QTRY_COMPARE(Region(view_->ShownCanvas(), viewer),
                     Region(assets::BuiltInPicture(0), {0, 0, 200, 200}));
        // And on the screen: the click repainted the boxes before the tick came, which must not keep the
        // tick from showing the new picture.
        QTRY_COMPARE(Region(OnScreen(), viewer), Region(assets::BuiltInPicture(0), {0, 0, 200, 200}));

        std::vector<QColor> colours{QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200),
                                    QColor(200, 200, 0)};
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const QString path = PictureFile(bench_->folder, ("p" + std::to_string(i) + ".png").c_str(),
                                             QSize(120, 80), colours[i]);
            view_->SetPictureChooser([path](QWidget&) { return path; });
            Click("insertPictureButton");
            QTRY_COMPARE(CanvasPixel(139 + 60, 234 + 40), colours[i]);
        }
        // The list holds five pictures, the built-in one and four inserted: a sixth does not fit.
        Click("insertPictureButton");
        QTRY_VERIFY(view_->findChild<QMessageBox*>("imageFullBox") != nullptr);
        QCOMPARE(view_->findChild<QMessageBox*>("imageFullBox")->text(), QString("Image Full!"));
        view_->findChild<QMessageBox*>("imageFullBox")->close();

        // Deleting the last picture shows the one before it.
        Click("deletePictureButton");
        QTRY_COMPARE(CanvasPixel(139 + 60, 234 + 40), colours[2]);

        // A file that is no picture is said, and changes nothing.
        const QString notAPicture = bench_->folder.path() + "/notes.jpg";
        QFile notes(notAPicture);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture");
        notes.close();
        view_->SetPictureChooser([notAPicture](QWidget&) { return notAPicture; });
        Click("insertPictureButton");
        QTRY_VERIFY(view_->findChild<QMessageBox*>("pictureErrorBox") != nullptr);
        QVERIFY(view_->findChild<QMessageBox*>("pictureErrorBox")->text().contains("notes.jpg"));
        QCOMPARE(CanvasPixel(139 + 60, 234 + 40), colours[2]);
    }

    // A system close (Alt+F4) does what it says at once: the view stops, its History window goes, the
    // main window's box is cleared and the view hides.
    void aSystemCloseHidesTheView() {
        Open();
        Click("historyBox");
        Click("startButton");
        QVERIFY(view_->IsUpdating());
        view_->close();
        QVERIFY(!view_->isVisible());
        QVERIFY(!view_->IsUpdating());
        QVERIFY(view_->History() == nullptr);
        QCOMPARE(bench_->boxClears, 1);
        QCOMPARE(Find<QPushButton>("startButton")->text(), QString("START"));
    }

    // The main window asks the device for its line mode only while Draw and Line are both chosen.
    void onlyDrawWithLineAsksForTheLineMode() {
        Open();
        Click("lineRadio");
        QVERIFY(view_->WantsLineMode());
        for (const char* other : {"buttonBox", "gestureBox", "pictureBox"}) {
            Click(other);
            QVERIFY2(!view_->WantsLineMode(), other);
        }
        // Draw brings the stored Line back.
        Click("drawBox");
        QVERIFY(view_->WantsLineMode());
        Click("dotRadio");
        QVERIFY(!view_->WantsLineMode());
    }

    // Auto Size restored from the settings takes the panel range from the start, not from its first click.
    void autoSizeRestoredFromTheSettingsActsAtOnce() {
        bench_->settings.WriteString(kNimbraSection, "AutoSize", "1");
        Open();
        QVERIFY(Find<QCheckBox>("autoSizeBox")->isChecked());
        bench_->state.Modify([](AcquisitionData& data) {
            data.screenSizeX = 1024;
            data.screenSizeY = 600;
        });
        // A typed size re-sizes the canvas, from the panel range while Auto Size is on.
        auto* x = Find<QLineEdit>("xField");
        x->selectAll();
        QTest::keyClicks(x, "500");
        QTRY_COMPARE(view_->size(), QSize(1024 + 180, 600 + 250));
    }

    // A function switch starts from the window's background: the picture after switching from any
    // other function is the picture after switching from Draw, with nothing of the function before
    // left (the gesture picture above the canvas, the band Draw-off clears, the key faces).
    void aFunctionSwitchLeavesNothingOfTheFunctionBefore() {
        const std::vector<const char*> boxes{"drawBox", "buttonBox", "gestureBox", "pictureBox"};
        const auto pictureAfter = [this](std::vector<const char*> clicks) {
            Open();
            for (const char* box : clicks) Click(box);
            QImage picture = view_->ShownCanvas();
            view_.reset();
            return picture;
        };
        for (const char* to : boxes) {
            const QImage fromDraw = pictureAfter({to});
            for (const char* from : boxes) {
                if (from == to) continue;
                const std::string switched = std::string(from) + " to " + to;
                QVERIFY2(pictureAfter({from, to}) == fromDraw, switched.c_str());
            }
        }
    }

    // The SCREEN box checked again (the view hidden and shown) or START pressed within the X button's
    // wait keeps the view shown and its box checked: the pending hide is cancelled.
    void showingOrStartingWithinTheCloseWaitKeepsTheView() {
        for (const bool shownAgain : {true, false}) {
            Open();
            Click("startButton");
            QTest::mouseClick(Find<QAbstractButton>("closeButton"), Qt::LeftButton);
            if (shownAgain) {
                view_->hide();
                view_->show();
            } else {
                Click("startButton");
                QVERIFY(view_->IsUpdating());
            }
            // Past the 100 ms wait: a hide still pending would have come by then.
            QTest::qWait(300);
            QVERIFY2(view_->isVisible(), shownAgain ? "shown again" : "started again");
            QCOMPARE(bench_->boxClears, 0);
            QCOMPARE(view_->IsUpdating(), !shownAgain);
            view_.reset();
        }
    }

    void afterASeekTheCanvasShowsOnlyTheTouchPlayingThroughDrew() {
        Open();
        Click("startButton");
        QTRY_VERIFY(view_->IsUpdating());
        // The state the player gives: decoded only, so the history still holds an earlier touch that
        // this view's cycles would have emptied at its release.
        AcquisitionState decoded;
        decoded.Modify([&](AcquisitionData& data) { data = bench_->state.Snapshot(); });
        testing::RecordingOutput output;
        FrameDecoder decoder(decoded, output);
        for (const std::vector<TouchPoint>& points : std::vector<std::vector<TouchPoint>>{
                 {{100, 100, 0}}, {{102, 100, 0}}, {}, {{600, 400, 0}}, {{602, 400, 0}}})
            decoder.DecodePayload(RecordEncoder().TouchReport(points, true).Take());
        bench_->state.Modify([&](AcquisitionData& data) { data = decoded.Snapshot(); });
        view_->ReplaySought(CellExtremes{});

        const QColor background(30, 30, 30);
        QTRY_VERIFY(CanvasPixel(127 + 602, 140 + 400) != background &&
                    CanvasPixel(127 + 102, 140 + 100) == background);
        const AcquisitionData left = bench_->state.Snapshot();
        QCOMPARE(left.touchHistory[0].points[0].x, std::int16_t{-1});
        QCOMPARE(left.touchHistory[4].points[0].x, std::int16_t{602});
    }

    // A new picture repaints the canvas only: the controls beside it are not painted again with it.
    void newPicturesRepaintTheCanvasNotTheControlsBesideIt() {
        Open();
        Click("startButton");
        QTRY_VERIFY(view_->IsUpdating());
        auto* drawBox = Find<QCheckBox>("drawBox");
        PaintCounter controlPaints;
        drawBox->installEventFilter(&controlPaints);
        testing::RecordingOutput output;
        FrameDecoder decoder(bench_->state, output);
        const QColor background(30, 30, 30);
        for (std::int16_t x = 100; x <= 400; x += 100) {
            const std::uint64_t paints = view_->PaintCount();
            const std::vector<TouchPoint> finger{{x, 200, 0}};
            decoder.DecodePayload(RecordEncoder().TouchReport(finger, true).Take());
            QTRY_VERIFY(OnScreen().pixelColor(127 + x, 140 + 200) != background);
            QVERIFY(view_->PaintCount() > paints);
        }
        QCOMPARE(controlPaints.paints, 0);
    }

    void theMainWindowsScreenBoxDrawsTheSimulatedDevicesTouches() {
        testing::SimulatedMainWindow main(*bench_, ViewKind::Screen, MakeScreenView);
        QVERIFY(main.Run());
        Demo_9& window = main.window;
        main.ClickBox("screenBox");
        auto* view = window.findChild<CScreen*>("screenView");
        QVERIFY(view != nullptr);
        QVERIFY(view->isVisible());
        // The scripted swipes draw yellow circles of finger 0 on the dark canvas. The next stroke clears
        // them, so the largest share seen counts, not the share at the moment the check ends.
        double mostYellow = 0;
        const auto yellowDrawn = [&mostYellow, view] {
            mostYellow = std::max(mostYellow, ShareOf(view->ShownCanvas(), QColor(255, 255, 0)));
            return mostYellow > 0.0005;
        };
        QTRY_VERIFY_WITH_TIMEOUT(yellowDrawn(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(view->PaintCount() > 3, 10000);

        main.ClickBox("screenBox");
        QVERIFY(!view->isVisible());
        QVERIFY(!view->IsUpdating());

        // A system close clears the box; checking it again shows and starts the same view.
        auto* box = window.findChild<QCheckBox*>("screenBox");
        main.ClickBox("screenBox");
        QVERIFY(view->isVisible());
        view->close();
        QVERIFY(!view->isVisible());
        QTRY_VERIFY(!box->isChecked());
        main.ClickBox("screenBox");
        QVERIFY(view->isVisible());
        QVERIFY(view->IsUpdating());
        QVERIFY(main.Stop());
    }
};

QTEST_MAIN(ScreenViewTest)
#include "screen_view_test.moc"
