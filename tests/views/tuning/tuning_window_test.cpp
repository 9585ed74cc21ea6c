/*
 * Drives a TuningWindow built on a ViewBench and fed by a real FrameDecoder: the tests encode
 * geometry and raw-array records and decode them into the bench's state. They then find the
 * window's controls by object name and wait with QTRY for the map, hint and status to follow. The
 * tests cover a delta map's colours after a baseline capture, the guided SNR and signal
 * measurement, choices kept in the settings, a seek restarting the noise window, the bridge-mode
 * message, and opening the window from the main window's box and command line.
 */
#include "views/tuning/tuning_window.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>

#include "link/frame_decoder.h"
#include "link/record_encoder.h"
#include "tests/link/recording_output.h"
#include "tests/support/simulated_main_window.h"
#include "tests/support/view_bench.h"
#include "views/tuning/tuning_heat_map.h"
#include "views/tuning/tuning_view_factory.h"

using namespace nimbra;
using namespace nimbra::tuning;

namespace {

// A 4 × 3 array; the finger sits at node 1 × 4 + 2 = 6.
constexpr int kColumns = 4;
constexpr int kRows = 3;
constexpr int kFingerRow = 1;
constexpr int kFingerColumn = 2;

// Loose colour classes, so the checks hold whatever exact shades the map and legend draw.
bool NearWhite(const QColor& colour) {
    return colour.red() > 225 && colour.green() > 225 && colour.blue() > 225;
}
bool Red(const QColor& colour) {
    return colour.red() > 200 && colour.green() < 60 && colour.blue() < 60;
}
bool Blue(const QColor& colour) {
    return colour.blue() > 200 && colour.red() < 60 && colour.green() < 60;
}

}  // namespace

class TuningWindowTest : public QObject {
    Q_OBJECT

  private:
    // StartStop is called once after showing, so the window takes the frames decoded after Open.
    void Open() {
        view_ = std::make_unique<TuningWindow>(bench_->owner, bench_->Services());
        view_->resize(900, 600);
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        view_->StartStop();
    }
    template <typename Widget>
    Widget* Find(const char* name) {
        return testing::FindControl<Widget>(*view_, name);
    }
    // A 4 × 3 array of 16-bit samples, as the device sends it.
    void Decode(std::vector<std::int32_t> cells) {
        // The geometry record, with sample width 2, comes before the block so the decoder knows
        // the array the block fills.
        RecordEncoder records;
        records.Geometry(2, kColumns, kRows);
        records.RawArrayBlock(cells, 2);
        decoder_->DecodePayload(records.Payload());
    }
    std::vector<std::int32_t> Idle() {
        std::vector<std::int32_t> cells;
        // Node n reads 1000 + 10n, from 1000 at node 0 to 1110 at node 11.
        for (int node = 0; node < kColumns * kRows; ++node) cells.push_back(1000 + 10 * node);
        return cells;
    }
    std::string Setting(std::string_view key) {
        return bench_->settings.GetString(kTuningSection, key, "", 64);
    }

    std::unique_ptr<testing::ViewBench> bench_;
    testing::RecordingOutput output_;
    std::unique_ptr<FrameDecoder> decoder_;
    std::unique_ptr<TuningWindow> view_;

  private slots:
    void init() {
        bench_ = std::make_unique<testing::ViewBench>();
        // Writes into the bench's state, which the window reads; what the decoder sends back goes
        // to output_.
        decoder_ = std::make_unique<FrameDecoder>(bench_->state, output_);
    }
    void cleanup() {
        // The view and the decoder were built from the bench, so they are released before it.
        view_.reset();
        decoder_.reset();
        bench_.reset();
    }

    void aDeltaMapShowsTheFingerRedOnWhiteAfterCapturingTheBaseline() {
        Open();
        // The combo's index is taken as the Quantity value, so the list must be in the enum's
        // order.
        Find<QComboBox>("quantityList")->setCurrentIndex(static_cast<int>(Quantity::Delta));
        auto* hint = Find<QLabel>("hintLabel");
        QTRY_VERIFY(hint->isVisible());
        QVERIFY2(hint->text().contains("Capture baseline"), qPrintable(hint->text()));

        Find<QSpinBox>("baselineFramesBox")->setValue(3);
        QTest::mouseClick(Find<QPushButton>("baselineButton"), Qt::LeftButton);
        auto* progress = Find<QProgressBar>("baselineProgress");
        for (int frame = 0; frame < 3; ++frame) Decode(Idle());
        // Three idle frames fill a 3-frame capture; the bar then reads 3 of 3.
        QTRY_VERIFY_WITH_TIMEOUT(progress->maximum() == 3 && progress->value() == 3, 10000);
        QTRY_VERIFY(!hint->isVisible());

        std::vector<std::int32_t> touched = Idle();
        const int finger = kFingerRow * kColumns + kFingerColumn;
        // With the idle frames as baseline, delta is 500 at node 6 and 0 at every other node.
        touched[finger] += 500;
        Decode(touched);
        TuningHeatMap& map = view_->HeatMap();
        QTRY_VERIFY_WITH_TIMEOUT(
            map.Shown().values.size() == touched.size() && map.Shown().values[finger] == 500.0, 10000);
        // A scale centred on zero draws 0 as near white and the positive maximum as red, which the
        // pixel checks below depend on.
        QCOMPARE(map.Shown().scale, MapScale::CentredOnZero);

        const QImage pixels = map.grab().toImage();
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                const QRect cell = map.CellRect(row, column);
                QVERIFY(!cell.isEmpty());
                // A corner of the cell, clear of the number written in it.
                const QColor colour =
                    pixels.pixelColor(cell.topLeft() + QPoint(cell.width() / 5, cell.height() / 5));
                if (row == kFingerRow && column == kFingerColumn)
                    QVERIFY2(Red(colour), qPrintable(colour.name()));
                else
                    QVERIFY2(NearWhite(colour),
                             qPrintable(QString("%1 at %2, %3").arg(colour.name()).arg(row).arg(column)));
            }
        }
        // The legend runs from full blue at its left end through white at its centre to full red
        // at its right end.
        const QRect legend = map.LegendBar();
        QVERIFY(!legend.isEmpty());
        const int middle = legend.center().y();
        QVERIFY2(Blue(pixels.pixelColor(legend.left() + 1, middle)), "the legend starts at full blue");
        QVERIFY2(Red(pixels.pixelColor(legend.right() - 1, middle)), "the legend ends at full red");
        QVERIFY(NearWhite(pixels.pixelColor(legend.center().x(), middle)));
    }

    // Decodes frames, every other one 4 counts up at every node, until the condition holds.
    bool DecodeUntil(const std::vector<std::int32_t>& cells, const std::function<bool()>& condition) {
        // Gives up after 1000 frames, about 10 s of 10 ms waits. Every node alternates between its
        // value and 4 counts above it, so its peak-to-peak noise is 4.
        for (int frame = 0; frame < 1000; ++frame) {
            if (condition()) return true;
            std::vector<std::int32_t> noisy = cells;
            if (frame % 2 == 1)
                for (std::int32_t& cell : noisy) cell += 4;
            Decode(noisy);
            QTest::qWait(10);
        }
        return condition();
    }

    void theGuidedMeasurementGivesTheSignalAndSnrMaps() {
        Open();
        Find<QComboBox>("quantityList")->setCurrentIndex(static_cast<int>(Quantity::Snr));
        auto* hint = Find<QLabel>("hintLabel");
        QTRY_VERIFY(hint->isVisible());
        QVERIFY2(hint->text().contains("guided measurement"), qPrintable(hint->text()));

        // One second each for hands off and touch keeps the measurement short.
        Find<QSpinBox>("handsOffSeconds")->setValue(1);
        Find<QSpinBox>("touchSeconds")->setValue(1);
        QTest::mouseClick(Find<QPushButton>("start"), Qt::LeftButton);
        auto* fingerIsOn = Find<QPushButton>("fingerIsOn");
        // The finger button is enabled once the hands-off phase has had its frames.
        QVERIFY(DecodeUntil(Idle(), [&] { return fingerIsOn->isEnabled(); }));
        QTest::mouseClick(fingerIsOn, Qt::LeftButton);
        std::vector<std::int32_t> touched = Idle();
        const int finger = kFingerRow * kColumns + kFingerColumn;
        touched[finger] += 500;
        QVERIFY(
            DecodeUntil(touched, [&] { return view_->Shown().report && view_->Shown().report->touched; }));

        TuningHeatMap& map = view_->HeatMap();
        QTRY_VERIFY(!hint->isVisible());
        QTRY_COMPARE(map.Shown().values.size(), touched.size());
        QVERIFY(map.Shown().caption.find("SNR") != std::string::npos);
        QVERIFY(map.Shown().values[finger].has_value());
        // Signal 500 ± 2 (the halves of noisy frames need not match) over a noise of 4 counts.
        QVERIFY(std::abs(*map.Shown().values[finger] - 20 * std::log10(500.0 / 4)) < 0.05);
        Find<QComboBox>("quantityList")->setCurrentIndex(static_cast<int>(Quantity::Signal));
        QTRY_VERIFY(map.Shown().caption.find("signal") != std::string::npos);
        QVERIFY(std::abs(*map.Shown().values[finger] - 500.0) <= 2);
    }

    void theChoicesAreKeptInTheSettings() {
        Open();
        Find<QComboBox>("quantityList")->setCurrentIndex(static_cast<int>(Quantity::Noise));
        Find<QSpinBox>("noiseFramesBox")->setValue(50);
        Find<QComboBox>("noiseKindList")->setCurrentIndex(1);
        Find<QComboBox>("snrUnitList")->setCurrentIndex(1);
        Find<QSpinBox>("baselineFramesBox")->setValue(20);
        // Each change is written at once, and the kind and unit are stored as words, not as
        // indexes.
        QCOMPARE(Setting("Quantity"), std::string("noise"));
        QCOMPARE(Setting("NoiseFrames"), std::string("50"));
        QCOMPARE(Setting("NoiseKind"), std::string("rms"));
        QCOMPARE(Setting("SnrUnit"), std::string("ratio"));
        QCOMPARE(Setting("BaselineFrames"), std::string("20"));

        for (int frame = 0; frame < 3; ++frame) Decode(Idle());
        auto* status = Find<QLabel>("statusLine");
        // Three frames taken, three of the 50 in the window, none lost from the tap.
        QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("3 frames | noise over 3 of 50 frames | 0 dropped"),
                                 10000);
        QTRY_COMPARE(view_->HeatMap().Shown().caption,
                     std::string("noise RMS over the last 3 frames (counts)"));

        // A fresh window that is never shown must read every choice back from the settings.
        view_ = std::make_unique<TuningWindow>(bench_->owner, bench_->Services());
        QCOMPARE(Find<QComboBox>("quantityList")->currentIndex(), static_cast<int>(Quantity::Noise));
        QCOMPARE(Find<QSpinBox>("noiseFramesBox")->value(), 50);
        QCOMPARE(Find<QComboBox>("noiseKindList")->currentIndex(), 1);
        QCOMPARE(Find<QComboBox>("snrUnitList")->currentIndex(), 1);
        QCOMPARE(Find<QSpinBox>("baselineFramesBox")->value(), 20);
    }

    void aSeekStartsTheNoiseWindowAgain() {
        Open();
        for (int frame = 0; frame < 3; ++frame) Decode(Idle());
        auto* status = Find<QLabel>("statusLine");
        QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("noise over 3 of 100 frames"), 10000);
        // An empty CellExtremes stands for the frame sought. The noise count drops to 0, while the
        // frames already taken stay counted.
        view_->ReplaySought(CellExtremes{});
        QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("noise over 0 of 100 frames"), 10000);
        QVERIFY(status->text().startsWith("3 frames"));
    }

    void theBridgeModesAreToldWhyNoFrameComes() {
        // Set before Open, so the window sees the bridge mode from the start and says in its
        // status which sources it reads.
        bench_->protocolMode = 1;
        Open();
        QTRY_VERIFY(Find<QLabel>("statusLine")->text().contains("reads the UART stream or a recording"));
    }

    void theMainWindowsTuneBoxAndItsCommandLineOpenTheTuningWindow() {
        testing::SimulatedMainWindow main(*bench_, ViewKind::Tuning, MakeTuningView);
        QVERIFY(main.Run());
        // The TUNE box sits under ARRAY inside the Dialog group's frame, clear of both.
        auto* tune = main.window.findChild<QCheckBox*>("tuneBox");
        const QRect array = main.window.findChild<QCheckBox*>("arrayBox")->geometry();
        QRect dialogGroup;
        for (const QGroupBox* group : main.window.findChildren<QGroupBox*>())
            if (group->title() == " Dialog ") dialogGroup = group->geometry();
        // Growing the box's rect by one pixel at the bottom must still fit, so the box ends at
        // least a pixel above the group's bottom edge.
        QVERIFY(dialogGroup.contains(tune->geometry().adjusted(0, 0, 0, 1)));
        QVERIFY(tune->geometry().top() > array.bottom());
        QCOMPARE(tune->geometry().left(), array.left());
        main.ClickBox("tuneBox");
        auto* view = main.window.findChild<TuningWindow*>("tuningView");
        QVERIFY(view != nullptr);
        QVERIFY(view->isVisible());
        // More than 10 frames and more than 2 paints show the window both takes frames and draws.
        QTRY_VERIFY_WITH_TIMEOUT(view->Shown().framesTaken > 10, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(view->PaintCount() > 2, 10000);
        auto* run = main.window.findChild<QAbstractButton*>("runButton");
        QTRY_VERIFY_WITH_TIMEOUT(run->toolTip().contains(" | tuning "), 10000);

        // A second click hides the window; its frame count is kept to check that frames resume
        // later.
        main.ClickBox("tuneBox");
        QVERIFY(!view->isVisible());
        const std::uint64_t taken = view->Shown().framesTaken;

        StartupOptions options;
        options.views = {ViewKind::Tuning};
        // Asking for the tuning view at startup both checks the box and shows the same window
        // again.
        main.window.ApplyStartupOptions(options);
        QVERIFY(main.window.findChild<QCheckBox*>("tuneBox")->isChecked());
        QVERIFY(view->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(view->Shown().framesTaken > taken, 10000);
        QVERIFY(main.Stop());
    }
};

// Builds the application and runs each private slot as a test between init and cleanup; the moc
// include supplies the Q_OBJECT code for a class defined in this file.
QTEST_MAIN(TuningWindowTest)
#include "tuning_window_test.moc"
