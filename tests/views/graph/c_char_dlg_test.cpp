/*
 * Drives the graph window CCharDlg through its child controls, which it finds by object name. init
 * gives every test a fresh temporary settings file, an empty GraphSettings that the window reads
 * and writes, and an owner widget. Open then builds and shows the window over these. The tests
 * follow values from GraphFeed into its MLineChartData series and on to the edits, labels, readout
 * and paint count, including an update thread that offers values while the GUI thread works.
 * cleanup destroys the window before the objects it was built on.
 */
#include "views/graph/c_char_dlg.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

#include "settings/settings_location.h"
#include "tests/support/temp_folder.h"

using namespace nimbra;

class GraphWindowTest : public QObject {
    Q_OBJECT

  private:
    // The open count picks the window's tile: the tests below place count 1 at (0, graphHeight)
    // and count 5 at (graphWidth, graphHeight). Waiting for the expose means the frame geometry is
    // known and painting can start before any check runs.
    void Open(int openCount = 0) {
        dialog_ = std::make_unique<CCharDlg>(owner_.get(), openCount, *settings_, shared_);
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    }

    template <typename Widget>
    Widget* Find(const char* name) {
        // A missing control name stops the whole run with qFatal, so callers never get a null
        // pointer back.
        auto* widget = dialog_->findChild<Widget*>(name);
        if (widget == nullptr) qFatal("no control named %s", name);
        return widget;
    }
    QLineEdit* XMaxEdit() { return Find<QLineEdit>("xMaxEdit"); }
    QLineEdit* YMinEdit() { return Find<QLineEdit>("yMinEdit"); }
    QLineEdit* YMaxEdit() { return Find<QLineEdit>("yMaxEdit"); }
    QString Readout() { return Find<QLabel>("readout")->text(); }
    MLineChartData& Series() { return dialog_->Feed()->Series(); }

    // The range the series takes from its fixed ends, seen through the next point added under it.
    std::pair<float, float> FixedRangeSeen() {
        // Fixed ends take effect only when the next point arrives, so auto-scaling is switched off
        // for a single added value and then restored. The call adds that value 1 to the series.
        const int autoScale = Series().AutoScale();
        Series().SetAutoScale(0);
        dialog_->Feed()->AddValue(1);
        Series().SetAutoScale(autoScale);
        return {Series().YMin(), Series().YMax()};
    }

  private slots:
    void init() {
        // A new folder for each test means no stored key carries over from an earlier test.
        folder_ = std::make_unique<nimbra::testing::TempFolder>();
        settings_ = std::make_unique<SettingsFile>(folder_->Path() / "nimbra.ini");
        shared_ = GraphSettings{};
        owner_ = std::make_unique<QWidget>();
    }
    void cleanup() {
        // The window is built on references to the owner, the settings and shared_, so it is
        // destroyed first.
        dialog_.reset();
        owner_.reset();
        settings_.reset();
        folder_.reset();
    }

    void startsFromTheStoredKeysUnderAutoWithItsOwnRange() {
        settings_->WriteInt(kNimbraSection, "GraphXmaxEdit", 30);
        settings_->WriteInt(kNimbraSection, "graphLimitEdit", 250);
        settings_->WriteInt(kNimbraSection, "GraphDataMin", 7);
        settings_->WriteInt(kNimbraSection, "GraphDataMax", 8);
        // Kept to show that opening the window reads the stored keys without writing anything
        // back.
        const std::string before = nimbra::testing::ReadText(settings_->Path());
        Open();

        QCOMPARE(dialog_->windowTitle(), QString("Graph"));
        QCOMPARE(shared_.graphXmaxText, std::string("30"));
        QCOMPARE(XMaxEdit()->text(), QString("30"));
        QCOMPARE(dialog_->Feed()->XMax(), 30);
        QCOMPARE(shared_.graphLimitText, std::string("250"));
        QCOMPARE(shared_.graphDataMin, 7);
        QCOMPARE(shared_.graphDataMax, 8);
        const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
        // The default window size is a third of the work area's width and a quarter of its height.
        QCOMPARE(shared_.graphWidth, workArea.width() / 3);
        QCOMPARE(shared_.graphHeight, workArea.height() / 4);

        QVERIFY(Find<QCheckBox>("autoBox")->isChecked());
        QVERIFY(Find<QCheckBox>("lineBox")->isChecked());
        QCOMPARE(Series().AutoScale(), 1);
        QCOMPARE(Series().DrawLines(), 1);
        // Under auto the Y edits are disabled and show the fixed ends 1000 and 10000, not data,
        // because no values have arrived yet.
        QCOMPARE(YMaxEdit()->text(), QString("10000"));
        QCOMPARE(YMinEdit()->text(), QString("1000"));
        QVERIFY(!YMaxEdit()->isEnabled());
        QVERIFY(!YMinEdit()->isEnabled());
        QCOMPARE(Find<QLabel>("yMinLabel")->text(), QString("Y Min"));
        QCOMPARE(Find<QLabel>("yMaxLabel")->text(), QString("Y Max"));
        QCOMPARE(Readout(), QString("0"));
        QVERIFY(Find<QLabel>("maxMinLabel")->isHidden());
        QCOMPARE(Find<QPushButton>("pauseButton")->text(), QString("PAUSE"));
        QVERIFY(!dialog_->Feed()->Paused());
        QCOMPARE(nimbra::testing::ReadText(settings_->Path()), before);

        // The edits' own handling would give 1000 ± 10000; the window replaces it with 1000 … 10000.
        QCOMPARE(FixedRangeSeen(), std::make_pair(1000.f, 10000.f));
    }

    // With no stored keys the window shows X Max 50, limit 100 and data bounds 0 … 65535, and the
    // settings file is never created.
    void missingKeysGiveTheDefaults() {
        Open();
        QCOMPARE(XMaxEdit()->text(), QString("50"));
        QCOMPARE(dialog_->Feed()->XMax(), 50);
        QCOMPARE(shared_.graphLimitText, std::string("100"));
        QCOMPARE(shared_.graphDataMin, 0);
        QCOMPARE(shared_.graphDataMax, 65535);
        QVERIFY(!std::filesystem::exists(settings_->Path()));
    }

    // The tile is the window's outer frame, also when the frame is known only once the window is shown.
    void opensAsItsTileWithTheChartBelowTheBand() {
        Open(5);
        const QRect tile(shared_.graphWidth, shared_.graphHeight, shared_.graphWidth, shared_.graphHeight);
        // Makes sure the window has a real frame, so comparing the frame against the tile means
        // something.
        QVERIFY(dialog_->frameGeometry() != dialog_->geometry());
        QCOMPARE(dialog_->frameGeometry(), tile);
        QVERIFY(dialog_->Chart() != nullptr);
        // The chart fills the client area below a band 50 pixels high.
        QCOMPARE(dialog_->Chart()->geometry(), QRect(0, 50, dialog_->width(), dialog_->height() - 50));

        // After a resize to 500 × 300 the chart keeps the band: 300 − 50 leaves it 250 high.
        dialog_->resize(500, 300);
        QCOMPARE(dialog_->Chart()->geometry(), QRect(0, 50, 500, 250));
        QCOMPARE(dialog_->size(), QSize(500, 300));
    }

    // A window made while another one's frame is known fits its tile before it is shown.
    void takesTheFrameOfAnotherWindowUntilItsOwnIsKnown() {
        const FrameMargins frame{4, 24, 4, 4};
        dialog_ = std::make_unique<CCharDlg>(owner_.get(), 1, *settings_, shared_, frame);
        const QRect tile(0, shared_.graphHeight, shared_.graphWidth, shared_.graphHeight);
        // Before the window is shown, the given margins (left 4, top 24, right 4, bottom 4) are
        // taken off the tile to give the client geometry.
        QCOMPARE(dialog_->geometry(), tile.adjusted(4, 24, -4, -4));
        dialog_->PlaceInTile({10, 20, 300, 200});
        // The tile {10, 20, 300, 200} less the margins: 10 + 4, 20 + 24, 300 − 8 and 200 − 28.
        QCOMPARE(dialog_->geometry(), QRect(14, 44, 292, 172));
    }

    void autoOffCentresOnTheNextHundredAboveTheTop() {
        Open();
        dialog_->Feed()->AddValue(250);
        QCOMPARE(Series().YMax(), 250.f);
        // Turning auto off centres the range on 300, the next hundred above the top of 250, with a
        // limit of 100 on each side.
        Find<QCheckBox>("autoBox")->click();

        QCOMPARE(Find<QLabel>("yMinLabel")->text(), QString("Center"));
        QCOMPARE(Find<QLabel>("yMaxLabel")->text(), QString("  Limit"));
        QCOMPARE(YMinEdit()->text(), QString("300"));
        QCOMPARE(YMaxEdit()->text(), QString("100"));
        QVERIFY(YMinEdit()->isEnabled());
        QVERIFY(YMaxEdit()->isEnabled());
        QCOMPARE(Series().AutoScale(), 0);
        dialog_->Feed()->AddValue(1);
        // The range 200 … 400 is the centre 300 ± the limit 100 and only shows once a new point
        // has been added.
        QCOMPARE(Series().YMin(), 200.f);
        QCOMPARE(Series().YMax(), 400.f);
        // Manual texts stay while values arrive.
        dialog_->Refresh();
        QCOMPARE(YMinEdit()->text(), QString("300"));

        dialog_->SetLimitText("50");
        QCOMPARE(YMaxEdit()->text(), QString("50"));
        // A limit of 50 around the centre 300 gives 250 … 350.
        QCOMPARE(FixedRangeSeen(), std::make_pair(250.f, 350.f));

        Find<QCheckBox>("autoBox")->click();
        QCOMPARE(Find<QLabel>("yMinLabel")->text(), QString("Y Min"));
        QCOMPARE(Find<QLabel>("yMaxLabel")->text(), QString("Y Max"));
        QVERIFY(!YMinEdit()->isEnabled());
        QVERIFY(!YMaxEdit()->isEnabled());
        QCOMPARE(Series().AutoScale(), 1);
        // With auto back on, SetLimitText no longer reaches the edit, which keeps 50.
        dialog_->SetLimitText("70");
        QCOMPARE(YMaxEdit()->text(), QString("50"));
    }

    void lineJoinsThePointsAndRepaints() {
        Open();
        // Points far apart, so that the line between them changes the picture.
        dialog_->Feed()->AddValue(1);
        dialog_->Feed()->AddValue(500);
        auto* line = Find<QCheckBox>("lineBox");
        // Painting happens through the event loop, so the test polls until the first paint has
        // happened before counting.
        QTRY_VERIFY(dialog_->PaintCount() > 0);
        const std::uint64_t paints = dialog_->PaintCount();
        line->click();
        QCOMPARE(Series().DrawLines(), 0);
        QTRY_VERIFY(dialog_->PaintCount() > paints);
        line->click();
        QCOMPARE(Series().DrawLines(), 1);
    }

    // Offer returns false while the feed is paused and drops the value, so only 1 and 3 reach the
    // series.
    void pauseStopsTheFeedAndClearEmptiesTheSeries() {
        Open();
        const std::shared_ptr<GraphFeed> feed = dialog_->Feed();
        auto* pause = Find<QPushButton>("pauseButton");
        QVERIFY(feed->Offer(1));
        pause->click();
        QCOMPARE(pause->text(), QString("CONTINUE"));
        QVERIFY(!feed->Offer(2));
        // TogglePause works like the button and puts its caption back.
        dialog_->TogglePause();
        QCOMPARE(pause->text(), QString("PAUSE"));
        QVERIFY(feed->Offer(3));
        QCOMPARE(Series().Count(), 2);

        Find<QPushButton>("clearButton")->click();
        QCOMPARE(Series().Count(), 0);
    }

    void refreshShowsTheAutomaticRangeOnceValuesArrive() {
        Open();
        dialog_->Refresh();
        // Refresh before any value arrives leaves the fixed ends in the edits.
        QCOMPARE(YMaxEdit()->text(), QString("10000"));
        QCOMPARE(YMinEdit()->text(), QString("1000"));
        dialog_->Feed()->Offer(3);
        dialog_->Feed()->Offer(8);
        QVERIFY(dialog_->Refresh());
        // The values 3 and 8 give the automatic range 3 … 9 (the top is raised because 3 + 8 is
        // odd), and the readout shows 9 − 3 = 6.
        QCOMPARE(YMaxEdit()->text(), QString("9"));
        QCOMPARE(YMinEdit()->text(), QString("3"));
        QCOMPARE(Readout(), QString("6"));
        // Refresh reports whether it showed something new; once everything is shown it returns
        // false.
        QTRY_VERIFY(!dialog_->Refresh());
        // A change soon after waits a moment, but is shown.
        dialog_->Feed()->Offer(40);
        // The comma operator runs Refresh on every retry before reading the readout. With 40 the
        // range becomes 3 … 41, because 3 + 40 is odd, and the readout shows 38.
        QTRY_COMPARE((dialog_->Refresh(), Readout()), QString("38"));
        QCOMPARE(YMaxEdit()->text(), QString("41"));
        QVERIFY(!dialog_->HasUnshown());
    }

    void xMaxTakesNumbersAboveNine() {
        Open();
        XMaxEdit()->clear();
        QTest::keyClicks(XMaxEdit(), "20");
        QCOMPARE(dialog_->Feed()->XMax(), 20);
        XMaxEdit()->clear();
        // The edit refuses the letter, and the single digit 5 left in it does not change X Max
        // from 20.
        QTest::keyClicks(XMaxEdit(), "5a");
        QCOMPARE(XMaxEdit()->text(), QString("5"));
        QCOMPARE(dialog_->Feed()->XMax(), 20);
        dialog_->SetXmaxText("60");
        QCOMPARE(dialog_->Feed()->XMax(), 60);
        // The window keeps at most the largest X Max, and its edit says so.
        dialog_->SetXmaxText("123456789");
        // An X Max above the largest the feed keeps is clamped, and the edit is rewritten to the
        // clamped value.
        QCOMPARE(dialog_->Feed()->XMax(), GraphFeed::kLargestXMax);
        QCOMPARE(XMaxEdit()->text(), QString::number(GraphFeed::kLargestXMax));
        XMaxEdit()->clear();
        QTest::keyClicks(XMaxEdit(), "99999");
        QCOMPARE(XMaxEdit()->text(), QString::number(GraphFeed::kLargestXMax));
        QVERIFY(XMaxEdit()->toolTip().contains(QString::number(GraphFeed::kLargestXMax)));
    }

    // The green number has no caption of its own on the window: its tooltip says what it is.
    void theReadoutSaysWhatItShows() {
        Open();
        QVERIFY(Find<QLabel>("readout")->toolTip().contains("Y Max minus Y Min"));
    }

    void enterPausesAndHides() {
        Open();
        // Return in an edit both pauses the feed and hides the window, but keeps the chart.
        QTest::keyClick(XMaxEdit(), Qt::Key_Return);
        QVERIFY(dialog_->isHidden());
        QVERIFY(dialog_->Feed()->Paused());
        QVERIFY(!dialog_->Feed()->Offer(1));
        QVERIFY(dialog_->Chart() != nullptr);
        dialog_->TogglePause();
        // Unpausing while hidden lets values in again without showing the window.
        QVERIFY(dialog_->Feed()->Offer(2));
        QVERIFY(dialog_->isHidden());
    }

    void escapeRemovesTheChartAndHides() {
        Open();
        QTRY_VERIFY(dialog_->PaintCount() > 0);
        const std::uint64_t paints = dialog_->PaintCount();
        // Escape removes the chart control itself, after which no painting happens.
        QTest::keyClick(Find<QPushButton>("clearButton"), Qt::Key_Escape);
        QVERIFY(dialog_->isHidden());
        QVERIFY(dialog_->Chart() == nullptr);
        QVERIFY(dialog_->findChild<MLineChartCtrl*>() == nullptr);
        QCOMPARE(dialog_->PaintCount(), paints);
        QVERIFY(dialog_->Feed()->Offer(4));
        QVERIFY(!dialog_->Refresh());
        dialog_->resize(300, 200);
        // Without a chart, values still arrive and a resize still updates the Y Max edit, here to
        // 4, the single value offered.
        QCOMPARE(YMaxEdit()->text(), QString("4"));
    }

    void closeBoxOnlyHides() {
        Open();
        // Closing the window hides it and keeps both the chart and the feed running.
        dialog_->close();
        QVERIFY(dialog_->isHidden());
        QVERIFY(dialog_->Chart() != nullptr);
        QVERIFY(dialog_->Feed()->Offer(1));
    }

    // The update thread offers values while the GUI thread refreshes, pauses, clears and finally removes
    // the chart; the feed stays usable after the window is gone.
    void feedsFromAnotherThreadWhileTheWindowWorks() {
        Open();
        const std::shared_ptr<GraphFeed> feed = dialog_->Feed();
        std::atomic<bool> stop{false};
        std::atomic<int> offered{0};
        // Offers values 0 … 999 in turn, as fast as it can, until told to stop, and counts every
        // offer.
        std::thread updater([&] {
            for (std::int32_t v = 0; !stop.load(); ++v) {
                feed->Offer(v % 1000);
                offered.fetch_add(1);
            }
        });
        for (int round = 0; round < 200; ++round) {
            dialog_->Refresh();
            if (round % 10 == 0) dialog_->TogglePause();
            if (round % 25 == 0) dialog_->ClearChart();
            // X Max alternates between 300 and 10; round 160 is the last to set it and sets 10.
            if (round % 40 == 0) dialog_->SetXmaxText(round % 80 == 0 ? "10" : "300");
            QCoreApplication::processEvents();
        }
        QVERIFY(dialog_->PaintCount() > 0);
        QTest::keyClick(dialog_.get(), Qt::Key_Escape);
        dialog_->Refresh();
        // The thread keeps the feed through its own shared_ptr, so it goes on offering after the
        // window is destroyed.
        dialog_.reset();
        const int before = offered.load();
        QTRY_VERIFY(offered.load() > before + 100);
        stop.store(true);
        updater.join();
        // 300 is the larger of the two X Max values the loop set, so the series holds no more
        // points than that.
        QVERIFY(feed->Series().Count() <= 300);
    }

  private:
    std::unique_ptr<nimbra::testing::TempFolder> folder_;
    std::unique_ptr<SettingsFile> settings_;
    // Passed to the window by reference; tests read back the settings the window stored in it.
    GraphSettings shared_;
    std::unique_ptr<QWidget> owner_;
    std::unique_ptr<CCharDlg> dialog_;
};

QTEST_MAIN(GraphWindowTest)
#include "c_char_dlg_test.moc"
