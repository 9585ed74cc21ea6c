/*
 * Exercises the C2Array array window end to end through Qt Test. Each test opens the window on a
 * ViewBench and presses its controls by object name. Results are read from the settings the bench
 * saved, from Shown and the grid model, and from grabbed pixels. Frames arrive either by writing
 * the acquisition state directly or through a FrameDecoder. The refresh thread picks them up after
 * START, so checks that wait on a cycle poll with QTRY and a timeout. Lambdas answer the colour
 * and CSV dialogs with whatever colourChoice_ and csvChoice_ hold at the time.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "link/byte_queue.h"
#include "link/frame_decoder.h"
#include "link/record_encoder.h"
#include "palette/cell_colours.h"
#include "settings/settings_location.h"
#include "tests/link/recording_output.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/simulated_main_window.h"
#include "tests/support/temp_folder.h"
#include "tests/support/view_bench.h"
#include "views/array/array_grid.h"
#include "views/array/array_view_factory.h"
#include "views/array/c2array.h"

using namespace nimbra;

namespace {

// grab renders the widget as it paints now, so this reads the painted pixel rather than the model
// behind it.
QColor PixelAt(QWidget& widget, QPoint point) {
    return widget.grab().toImage().pixelColor(point);
}

}  // namespace

class ArrayViewTest : public QObject {
    Q_OBJECT

  private:
    void Open() {
        // The lambdas capture this, so a choice set after Open still answers the next dialog.
        ArrayViewDialogs dialogs{.chooseColour = [this](QWidget&) { return colourChoice_; },
                                 .chooseCsvFile = [this](QWidget&) { return csvChoice_; }};
        view_ = std::make_unique<C2Array>(bench_->owner, bench_->Services(), dialogs);
        view_->show();
        // Waiting for exposure makes the later paints and grabs act on a shown window.
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    }
    template <typename Widget>
    Widget* Find(const char* name) {
        return testing::FindControl<Widget>(*view_, name);
    }
    void Click(const char* name) { testing::ClickControl(*view_, name); }
    int Saved(const char* key) { return bench_->Saved(key); }
    // A 3 × 2 array of 16-bit values as the decoder leaves it.
    void DecodedFrame(std::array<int, 6> values) {
        bench_->state.Modify([&](AcquisitionData& data) {
            data.geometry = {.arraySampleWidth = 2,
                             .arrayColumns = 3,
                             .arrayRows = 2,
                             .arrayWindowColumns = 3,
                             .arrayWindowRows = 2};
            for (int i = 0; i < 6; ++i) data.rawArray[i] = values[i];
        });
    }
    // The grid shows the frame once the refresh thread has read it and the screen tick has come.
    void WaitForShownValue(int index, int value) {
        // Polls, processing events, for up to ten seconds. columns == 3 rules out the default
        // layout, whose cells hold other values.
        QTRY_VERIFY_WITH_TIMEOUT(view_->Shown().columns == 3 && view_->Shown().display[index] == value,
                                 10000);
    }
    // The middle of data cell (row, column) in the grid's pixels.
    QPoint CellCentre(int row, int column) {
        // Row 0 and column 0 hold headers, hence the +1, and column 0's width serves both axes.
        // With 31-pixel cells, data cell (0, 0) is centred at (46, 46).
        const GridModel& grid = view_->Grid().Model();
        const int size = grid.ColumnWidth(0);
        return {(column + 1) * size + size / 2, (row + 1) * size + size / 2};
    }

    std::unique_ptr<testing::ViewBench> bench_;
    std::unique_ptr<C2Array> view_;
    std::optional<QColor> colourChoice_;
    QString csvChoice_;

  private slots:
    // Runs before every test function, so no bench or dialog answer carries over.
    void init() {
        bench_ = std::make_unique<testing::ViewBench>();
        colourChoice_.reset();
        csvChoice_.clear();
    }
    void cleanup() {
        // The view is built from the bench's owner and services, so it is destroyed first.
        view_.reset();
        bench_.reset();
    }

    // A frame's arrival stamp travels with what the refresher computed from it to the window's paint:
    // the latency recorded is the clock's reading at the flush less the stamp, once per new frame.
    void theLatencyOfAPaintIsItsFlushLessItsFramesArrival() {
        // The latency clock reads this variable, so the test decides what the time is at every
        // flush.
        InputClock::time_point now{};
        PaintLatency latency([&now] { return now; });
        ViewServices services = bench_->Services();
        // Same services as the bench's, except for the latency recorder.
        view_ = std::make_unique<C2Array>(bench_->owner,
                                          ViewServices{.state = services.state,
                                                       .replies = services.replies,
                                                       .protocolMode = services.protocolMode,
                                                       .declaredLength = services.declaredLength,
                                                       .settings = services.settings,
                                                       .sendTwice = services.sendTwice,
                                                       .clearBox = services.clearBox,
                                                       .latency = latency,
                                                       .ownedWindowsLatency = services.ownedWindowsLatency});
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        testing::RecordingOutput output;
        FrameDecoder decoder(bench_->state, output);
        // Encodes a 3 × 2 geometry with six equal 2-byte samples and decodes it with the given
        // arrival stamp.
        const auto decode = [&](int value, InputClock::time_point arrived) {
            RecordEncoder records;
            records.Geometry(2, 3, 2);
            const std::vector<std::int32_t> samples(6, value);
            records.RawArrayBlock(samples, 2);
            decoder.DecodePayload(records.Payload(), arrived);
        };
        const InputClock::time_point arrived{std::chrono::seconds(1000)};
        // 7250 µs after arrival, so the first paint must record exactly that.
        now = arrived + std::chrono::microseconds(7250);
        decode(300, arrived);
        view_->StartStop();
        WaitForShownValue(5, 300);
        QTRY_COMPARE_WITH_TIMEOUT(latency.SinceStart().Count(), std::uint64_t{1}, 10000);
        QCOMPARE(latency.SinceStart().Max(), std::chrono::microseconds(7250));

        // Repaints that show nothing newer (an option) record nothing; the next frame records its own.
        Click("channelsBox");
        // Waiting for the channel text makes sure the option repaint happened before the next
        // frame is decoded.
        QTRY_COMPARE_WITH_TIMEOUT(view_->Grid().Model().Cell(1, 1).text, std::string("300"), 10000);
        now = arrived + std::chrono::milliseconds(40);
        // Arrived at 30 ms and flushed at 40 ms, which gives 10000 µs, now the largest.
        decode(301, arrived + std::chrono::milliseconds(30));
        WaitForShownValue(5, 301);
        QTRY_COMPARE_WITH_TIMEOUT(latency.SinceStart().Count(), std::uint64_t{2}, 10000);
        QCOMPARE(latency.SinceStart().Max(), std::chrono::microseconds(10000));
    }

    void opensWithTheSavedChoicesAndTheDefaults() {
        bench_->settings.WriteString(kNimbraSection, "bInvertColor", "1");
        bench_->settings.WriteString(kNimbraSection, "XBar", "1");
        // Both malformed values are read leniently: the window shows 12 and writes it back, as
        // Saved shows below.
        bench_->settings.WriteString(kNimbraSection, "GuideSize", "12abc");
        bench_->settings.WriteString(kNimbraSection, "GridDefault", "-5");
        // A device-reported panel of 1024 × 600, which opening replaces with 800 × 480.
        bench_->state.Modify([](AcquisitionData& data) {
            data.screenSizeX = 1024;
            data.screenSizeY = 600;
        });
        Open();
        QVERIFY(Find<QCheckBox>("invertBox")->isChecked());
        QVERIFY(Find<QCheckBox>("xBarBox")->isChecked());
        QVERIFY(!Find<QCheckBox>("yBarBox")->isChecked());
        QCOMPARE(Find<QLineEdit>("guideSizeBox")->text(), QString("12"));
        QCOMPARE(Saved("GuideSize"), 12);
        QCOMPARE(Find<QLineEdit>("defaultBox")->text(), QString("-5"));
        QCOMPARE(Find<QLineEdit>("minBox")->text(), QString("0"));
        QCOMPARE(Find<QLineEdit>("maxBox")->text(), QString("255"));
        // With no ColorRange key the slider starts at 400.
        QCOMPARE(Find<QSlider>("colourRange")->value(), 400);
        // Averaging stays off until JITTER is chosen.
        QVERIFY(!Find<QPushButton>("averageButton")->isEnabled());
        QCOMPARE(Find<QPushButton>("startButton")->text(), QString("START"));
        for (const char* list : {"rule1List", "rule2List", "rule3List"}) {
            QCOMPARE(Find<QComboBox>(list)->count(), 3);
            QCOMPARE(Find<QComboBox>(list)->itemText(2), QString("Small"));
        }
        QCOMPARE(bench_->state.Snapshot().screenSizeX, 800);
        QCOMPARE(bench_->state.Snapshot().screenSizeY, 480);
        // The default 21 × 13 grid has 31-pixel cells and grey numbered headers.
        const GridModel& grid = view_->Grid().Model();
        // 21 data columns plus the header column.
        QCOMPARE(grid.ColumnCount(), 22);
        QCOMPARE(grid.ColumnWidth(0), 31);
        QCOMPARE(grid.Cell(0, 21).text, std::string("21"));
        // A point in the top header row, inside the sixth column, picks up the header grey.
        QCOMPARE(PixelAt(view_->Grid(), QPoint(31 * 5 + 3, 3)), QColor(100, 100, 100));
    }

    // Right after opening, touches map onto the whole 715 × 440 grid area of an 800 × 480 panel,
    // whatever panel the device told of before: a finger at (400, 240) has its cross-hair at x 388, y 251.
    void theCrossHairRightAfterOpeningMapsOntoTheWholeGridArea() {
        // bAxis turns the cross-hair on.
        bench_->settings.WriteString(kNimbraSection, "bAxis", "1");
        bench_->state.Modify([](AcquisitionData& data) {
            data.screenSizeX = 1024;
            data.screenSizeY = 600;
        });
        Open();
        bench_->state.Modify([](AcquisitionData& data) {
            TouchReport report;
            // Every point starts at -1, so only point 0 counts as touching.
            for (TouchPoint& point : report.points) point = {-1, -1, -1};
            report.points[0] = {400, 240, 0};
            data.touchHistory[0] = report;
            // One report in the history, at index 0, with the write index already past it.
            data.historyCount = 1;
            data.historyWriteIndex = 1;
        });
        // No START is clicked: the grab alone paints the cross-hair from the history.
        const QImage grid = view_->Grid().grab().toImage();
        const QColor finger0(255, 255, 0);
        // Yellow is finger 0's colour. The vertical line is at x 388 and the horizontal one at y
        // 251, and nearby columns and rows stay unpainted.
        QCOMPARE(grid.pixelColor(388, 100), finger0);
        QCOMPARE(grid.pixelColor(600, 251), finger0);
        QVERIFY(grid.pixelColor(356, 100) != finger0);
        QVERIFY(grid.pixelColor(600, 232) != finger0);
    }

    void eachControlSavesItsKeyTheMomentItChanges() {
        Open();
        // Each pair is a check box's object name and the key it writes.
        const std::vector<std::pair<const char*, const char*>> boxes{
            {"whiteMinusBox", "bWhiteMinus"}, {"invertBox", "bInvertColor"}, {"xGraphBox", "bGraphX"},
            {"yGraphBox", "bGraphY"},         {"drawingBox", "bDrawing"},    {"axisBox", "bAxis"},
            {"channelsBox", "bChannel"},      {"xBarBox", "XBar"},           {"yBarBox", "YBar"}};
        for (const auto& [box, key] : boxes) {
            Click(box);
            // The first click checks the box and saves 1; the second saves 0.
            QCOMPARE(Saved(key), 1);
            Click(box);
            QCOMPARE(Saved(key), 0);
        }
        auto* guide = Find<QLineEdit>("guideSizeBox");
        // The typed text is saved as a whole number, sign included.
        guide->clear();
        QTest::keyClicks(guide, "-17");
        QCOMPARE(Saved("GuideSize"), -17);

        // The colour range is taken wherever the thumb settles: after a key, or when a drag lets go.
        auto* range = Find<QSlider>("colourRange");
        range->setFocus();
        // One step right from 400 saves 401 at once.
        QTest::keyClick(range, Qt::Key_Right);
        QCOMPARE(Saved("ColorRange"), 401);
        range->setSliderDown(true);
        // While the thumb is held down, its moves are not saved.
        range->setSliderPosition(1000);
        QCOMPARE(Saved("ColorRange"), 401);
        // Releasing saves where the thumb settled.
        range->setSliderDown(false);
        QCOMPARE(Saved("ColorRange"), 1000);
        // PEAK and JITTER are not kept.
        Click("peakBox");
        // The fallback none coming back shows no PEAK key was written.
        QCOMPARE(bench_->settings.GetString(kNimbraSection, "PEAK", "none", 10), std::string("none"));
    }

    void peakAndJitterExcludeEachOtherAndJitterEnablesTheAverage() {
        Open();
        // PEAK alone leaves averaging off. Choosing JITTER unchecks PEAK and enables it, and PEAK
        // again undoes both.
        Click("peakBox");
        QVERIFY(!Find<QPushButton>("averageButton")->isEnabled());
        Click("jitterBox");
        QVERIFY(!Find<QCheckBox>("peakBox")->isChecked());
        QVERIFY(Find<QPushButton>("averageButton")->isEnabled());
        Click("peakBox");
        QVERIFY(!Find<QCheckBox>("jitterBox")->isChecked());
        QVERIFY(!Find<QPushButton>("averageButton")->isEnabled());
    }

    void afterASeekPeakAndJitterShowWhatPlayingToTheFrameWouldHave_data() {
        // Each row gives the mode box to click, the six values the grid must show after the seek,
        // and the max box text.
        QTest::addColumn<QString>("modeBox");
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<QString>("maxText");
        // Played on to a spike, then moved back to the second frame of {10, …} and {14, …}.
        QTest::newRow("PEAK") << "peakBox" << QList<int>{14, 20, 36, 40, 50, 60} << "60";
        QTest::newRow("JITTER") << "jitterBox" << QList<int>{4, 0, 6, 0, 0, 0} << "6";
    }
    void afterASeekPeakAndJitterShowWhatPlayingToTheFrameWouldHave() {
        QFETCH(QString, modeBox);
        QFETCH(QList<int>, shown);
        QFETCH(QString, maxText);
        DecodedFrame({10, 20, 30, 40, 50, 60});
        Open();
        Click("startButton");
        // Checked after START, so the mode acts on cycled frames.
        Click(modeBox.toUtf8().constData());
        // Played on to a spike: each try switches between two frames, so that the cycles see both.
        bool spike = false;
        // Each try writes the other frame before checking. PEAK waits for the 900 spike, and
        // JITTER for 900 − 10 = 890.
        QTRY_VERIFY_WITH_TIMEOUT((DecodedFrame((spike = !spike) ? std::array<int, 6>{900, 20, 30, 40, 50, 60}
                                                                : std::array<int, 6>{10, 20, 30, 40, 50, 60}),
                                  view_->Shown().display[0] == (modeBox == "peakBox" ? 900 : 890)),
                                 10000);

        // The extremes that playing up to this frame would have gathered; only two cells differ
        // between lowest and highest.
        CellExtremes extremes;
        extremes.any = true;
        const std::array<int, 6> lowest = {10, 20, 30, 40, 50, 60};
        const std::array<int, 6> highest = {14, 20, 36, 40, 50, 60};
        std::copy(lowest.begin(), lowest.end(), extremes.lowest.begin());
        std::copy(highest.begin(), highest.end(), extremes.highest.begin());
        DecodedFrame({14, 20, 36, 40, 50, 60});
        // Replaces the spike-bearing history with these extremes.
        view_->ReplaySought(extremes);
        QTRY_VERIFY_WITH_TIMEOUT(
            QList<int>(view_->Shown().display.begin(), view_->Shown().display.begin() + 6) == shown, 10000);
        // The max box follows what the grid shows.
        QTRY_COMPARE(Find<QLineEdit>("maxBox")->text(), maxText);
    }

    void afterASeekWithoutPeakOrJitterTheGridShowsTheFrame() {
        DecodedFrame({10, 20, 30, 40, 50, 60});
        Open();
        Click("startButton");
        WaitForShownValue(0, 10);
        DecodedFrame({5, 20, 30, 40, 50, 60});
        // Empty extremes: with neither mode on, the grid shows the frame as it is.
        view_->ReplaySought(CellExtremes{});
        WaitForShownValue(0, 5);
        // The max comes straight from the frame: 60.
        QTRY_COMPARE(Find<QLineEdit>("maxBox")->text(), QString("60"));
    }

    void startAndStopTwiceQuicklyEndsStoppedWithTheGuideBoxBack() {
        Open();
        Click("startButton");
        // Running: the button reads STOP and the guide size cannot be edited.
        QCOMPARE(Find<QPushButton>("startButton")->text(), QString("STOP"));
        QVERIFY(!Find<QLineEdit>("guideSizeBox")->isEnabled());
        QVERIFY(view_->IsRefreshing());
        // Three more clicks make four in all, an even count, so the window ends stopped.
        Click("startButton");
        Click("startButton");
        Click("startButton");
        QCOMPARE(Find<QPushButton>("startButton")->text(), QString("START"));
        QVERIFY(Find<QLineEdit>("guideSizeBox")->isEnabled());
        QVERIFY(!view_->IsRefreshing());
    }

    void theCloseButtonStopsHidesAndClearsTheBoxAfterItsWait() {
        Open();
        // Closing stops at once, but hides and clears the box only after a wait, hence the
        // polling.
        Click("closeButton");
        QCOMPARE(Find<QPushButton>("startButton")->text(), QString("START"));
        QTRY_VERIFY(!view_->isVisible());
        QCOMPARE(bench_->boxClears, 1);
        QVERIFY(!view_->IsRefreshing());

        view_->show();
        // Closing while running must stop the refresher too.
        Click("startButton");
        Click("closeButton");
        QVERIFY(!view_->IsRefreshing());
        QTRY_VERIFY(!view_->isVisible());
    }

    void cellsTakeTheirColoursFromTheDecodedFrame() {
        // The values span negatives and the colour cycle: 0 and 109 come out near white, -50
        // bluish.
        DecodedFrame({0, 10, 100, -50, 109, 200});
        Open();
        Click("startButton");
        WaitForShownValue(5, 200);
        // Lets the pending repaint run before grabbing.
        QGuiApplication::processEvents();
        QCOMPARE(PixelAt(view_->Grid(), CellCentre(0, 0)), QColor(255, 253, 253));
        QCOMPARE(PixelAt(view_->Grid(), CellCentre(0, 2)), QColor(255, 20, 20));
        QCOMPARE(PixelAt(view_->Grid(), CellCentre(1, 0)), QColor(138, 138, 255));
        QCOMPARE(PixelAt(view_->Grid(), CellCentre(1, 1)), QColor(255, 255, 255));
        // The min and max boxes report the frame's range, -50 and 200.
        QCOMPARE(Find<QLineEdit>("minBox")->text(), QString("-50"));
        QCOMPARE(Find<QLineEdit>("maxBox")->text(), QString("200"));
        // The geometry text of the first cycle gives way to the (empty) point text of the next.
        QTRY_COMPARE(Find<QLineEdit>("infoBox")->text(), QString(""));

        // A rule paints what it matches; the colour comes from the picker.
        colourChoice_ = QColor(0, 200, 0);
        // The picker will answer green when the rule button asks.
        Click("rule1Button");
        auto* threshold = Find<QLineEdit>("rule1Box");
        threshold->clear();
        QTest::keyClicks(threshold, "150");
        // Chosen last, so that the rule acts with its whole number from its first cycle on.
        Find<QComboBox>("rule1List")->setCurrentIndex(1);
        // Only the cell holding 200 is painted by the rule with threshold 150; the cell holding
        // 100 keeps its red.
        QTRY_COMPARE(PixelAt(view_->Grid(), CellCentre(1, 2)), QColor(0, 200, 0));
        QCOMPARE(PixelAt(view_->Grid(), CellCentre(0, 2)), QColor(255, 20, 20));
    }

    // A click in the groove moves the thumb by a page: the cells take the new range at the next cycle,
    // and the range is kept.
    void aClickInTheColourRangeGrooveRecoloursTheCellsAndIsKept() {
        DecodedFrame({100, 0, 0, 0, 0, 0});
        Open();
        Click("startButton");
        WaitForShownValue(0, 100);
        QTRY_COMPARE(PixelAt(view_->Grid(), CellCentre(0, 0)), QColor(255, 20, 20));
        auto* range = Find<QSlider>("colourRange");
        // A click near the right end of the groove pages the thumb up.
        QTest::mouseClick(range, Qt::LeftButton, {}, QPoint(range->width() - 3, range->height() / 2));
        const int settled = range->value();
        QVERIFY(settled > 400);
        QCOMPARE(Saved("ColorRange"), settled);
        // The expected colour comes from the same function the cells use, at the settled range.
        const Rgb recoloured = ColoursForValue(100, settled, false, false).background;
        // Makes sure the new range really changes the colour for 100, so the wait below means
        // something.
        QVERIFY(recoloured != (Rgb{255, 20, 20}));
        QTRY_COMPARE(PixelAt(view_->Grid(), CellCentre(0, 0)),
                     QColor(recoloured.red, recoloured.green, recoloured.blue));
    }

    // The scale above the grid paints the cells' own colours for the range and the colour boxes, and
    // follows them when they change.
    void theColourScaleFollowsTheRangeAndTheColourBoxes() {
        Open();
        // The legend's bar, which must lie above the grid.
        const QRect bar = view_->LegendBar();
        // A quarter of the bar spans one colour cycle: the marks run from -218 to 218 in steps of
        // 109.
        const int cycle = bar.width() / 4;
        QVERIFY(cycle >= 20);
        QVERIFY(bar.bottom() < view_->Grid().y());
        // painted reads the screen, and model reads the legend's colour list at the same column.
        const auto painted = [&](int x) { return PixelAt(*view_, QPoint(bar.left() + x, bar.center().y())); };
        const auto model = [&](int x) {
            const Rgb colour = view_->Legend().Colours()[static_cast<std::size_t>(x)];
            return QColor(colour.red, colour.green, colour.blue);
        };
        const auto marks = [&] {
            QStringList texts;
            for (const ColourLegend::Mark& mark : view_->Legend().Marks())
                texts << QString::fromStdString(mark.text);
            return texts;
        };
        // Just short of 109 the deepest red of the first cycle, from 109 on white again.
        const int deepRed = 3 * cycle - 1;
        QCOMPARE(marks(), QStringList({"-218", "-109", "0", "109", "218"}));
        QCOMPARE(painted(deepRed), model(deepRed));
        QVERIFY(painted(deepRed).green() <= 10);
        QCOMPARE(painted(3 * cycle), QColor(255, 255, 255));

        Click("invertBox");
        // The inverted colours still match the model, and the deep end is now pure red.
        QCOMPARE(painted(deepRed), model(deepRed));
        QVERIFY(painted(deepRed).red() >= 240 && painted(deepRed).green() == 0);
        // whiteMinus paints values below 0 black, and the first mark turns into < 0.
        Click("whiteMinusBox");
        QCOMPARE(painted(cycle / 2), QColor(0, 0, 0));
        QCOMPARE(marks().front(), QString("< 0"));

        auto* range = Find<QSlider>("colourRange");
        QTest::mouseClick(range, Qt::LeftButton, {}, QPoint(range->width() - 3, range->height() / 2));
        // The page step adds 10 to the default 400.
        QCOMPARE(range->value(), 410);
        // At 410 the cycle is 110.5, and the marks round its multiples to 111 and 221.
        QCOMPARE(marks(), QStringList({"< 0", "0", "111", "221"}));
        QCOMPARE(view_->Legend().Caption(), std::string("colours repeat every 110.5"));
        QCOMPARE(painted(deepRed), model(deepRed));
    }

    void theOverlayDrawsOverTheCells() {
        DecodedFrame({100, 0, 0, 0, 0, 0});
        // The X bar is on from the start.
        bench_->settings.WriteString(kNimbraSection, "XBar", "1");
        Open();
        Click("startButton");
        WaitForShownValue(0, 100);
        // The layout changed to 3 × 2: the X bar of column 0 hangs from the top of the data area.
        const GridModel& grid = view_->Grid().Model();
        const int size = grid.ColumnWidth(0);
        // Half a cell in and 50 pixels below the header row is the bar's green.
        QTRY_COMPARE(PixelAt(view_->Grid(), QPoint(size + size / 2, size + 50)), QColor(2, 163, 94));
        Click("xBarBox");
        // Unchecking the box removes the bar at that point.
        QTRY_VERIFY(PixelAt(view_->Grid(), QPoint(size + size / 2, size + 50)) != QColor(2, 163, 94));
    }

    void saveWritesTheShownValuesOrSaysWhyItCannot() {
        DecodedFrame({1, -2, 3, 40, 50, 60});
        Open();
        Click("startButton");
        WaitForShownValue(5, 60);
        // Stopped, so the shown values stay put while saving.
        Click("startButton");
        const QString folder = bench_->folder.path() + "/saved";
        QVERIFY(QDir().mkdir(folder));
        // Each row starts with a comma and ends with CR LF.
        const std::string shown = ",1,-2,3\r\n,40,50,60\r\n";
        csvChoice_ = folder + "/array.csv";
        Click("saveButton");
        QCOMPARE(nimbra::testing::ReadText(csvChoice_.toStdString()), shown);
        const auto errorBoxes = [this] { return view_->findChildren<QMessageBox*>("saveErrorBox").size(); };

        // A missing folder cannot be written, and one error box names the path.
        csvChoice_ = folder + "/missing/array.csv";
        Click("saveButton");
        QCOMPARE(errorBoxes(), qsizetype{1});
        QVERIFY(view_->findChild<QMessageBox*>("saveErrorBox")->text().contains("missing/array.csv"));

        // A write that fails half way, as on a full disk, leaves neither half a new file nor a damaged
        // earlier one.
        {
            // The size limit holds only inside this block.
            testing::FileSizeLimit fullDisk(8);
            csvChoice_ = folder + "/new.csv";
            Click("saveButton");
            csvChoice_ = folder + "/array.csv";
            Click("saveButton");
        }
        // One box from the missing folder and one for each failed write.
        QCOMPARE(errorBoxes(), qsizetype{3});
        QCOMPARE(nimbra::testing::ReadText((folder + "/array.csv").toStdString()), shown);
        const QDir::Filters everyFile = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot;
        // Hidden files count too, so no temporary file is left behind.
        QCOMPARE(QDir(folder).entryList(everyFile), QStringList{"array.csv"});

        // Cancelling the dialog writes nothing and has nothing to complain about.
        csvChoice_.clear();
        // An empty path is what the dialog answer gives for a cancel.
        Click("saveButton");
        QCOMPARE(errorBoxes(), qsizetype{3});
        QCOMPARE(QDir(folder).entryList(everyFile), QStringList{"array.csv"});
    }

    void theMainWindowsArrayBoxShowsTheSimulatedDevicesArray() {
        // Runs a simulated main window that builds the array view through MakeArrayView.
        testing::SimulatedMainWindow main(*bench_, ViewKind::Array, MakeArrayView);
        QVERIFY(main.Run());
        Demo_9& window = main.window;
        // Checking the main window's box opens the view.
        main.ClickBox("arrayBox");
        auto* view = window.findChild<C2Array*>("arrayView");
        QVERIFY(view != nullptr);
        QVERIFY(view->isVisible());
        // Too wide for the offscreen screen beside the main window, it keeps its left edge on the screen.
        QCOMPARE(view->x(), view->screen()->availableGeometry().left());
        // The cells change as frames arrive: the simulated array is noisy.
        QTRY_VERIFY_WITH_TIMEOUT(view->Shown().frameMax > 0, 10000);
        // A later change of the first cell shows that frames keep arriving.
        const std::int32_t first = view->Shown().display[0];
        QTRY_VERIFY_WITH_TIMEOUT(view->Shown().display[0] != first, 10000);
        // More than five paints show that the window repaints as frames come.
        QTRY_VERIFY_WITH_TIMEOUT(view->PaintCount() > 5, 10000);

        // Unchecking the box hides the view and stops its refresher.
        main.ClickBox("arrayBox");
        QVERIFY(!view->isVisible());
        QVERIFY(!view->IsRefreshing());
        QVERIFY(main.Stop());
    }
};

// Creates the application and runs each private slot as a test, with init and cleanup around each.
QTEST_MAIN(ArrayViewTest)
#include "array_view_test.moc"
