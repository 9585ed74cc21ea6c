/*
 * Drives a MeasurementPanel through its public calls and its named child widgets, with a stub file
 * chooser and a temporary settings file, then checks what the panel shows and emits. Before each
 * test, init() builds a fresh temp folder, SettingsFile and panel. The chooser records every
 * FileChoice and answers with chosenFile_, so a test sets chosenFile_ before it clicks a save or
 * load button. Reports come from Report(), which feeds synthetic idle and touched frames through
 * noise::NodeNoise, so every median, worst value and SNR in the expectations can be worked out by
 * hand. framed_ collects each FramedNodesChanged emission for the limit tests.
 */
#include "views/tuning/measurement_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/noise/noise_text.h"

namespace nimbra::tuning {
namespace {

// A window of 2 rows × 3 columns at row 1, column 1 of a 3 × 4 array. Idle, node n swings between
// 100 and 100 + 2(n + 1): its noise is 2(n + 1) peak-to-peak and n + 1 RMS. Touched, the nodes of the
// window's middle column move by 600 and 480: SNRs of 600 / 4 = 150 and 480 / 10 = 48.
const ArrayGeometry kGeometry{.arraySampleWidth = 2,
                              .arrayColumns = 4,
                              .arrayRows = 3,
                              .arrayColumnOffset = 1,
                              .arrayRowOffset = 1,
                              .arrayWindowColumns = 3,
                              .arrayWindowRows = 2};
// Six nodes make up the window's 2 × 3, numbered row by row, so nodes 1 and 4 form its middle
// column.
constexpr int kNodes = 6;
// This is each node's rise when touched. Only the middle column, nodes 1 and 4, gets one, which is
// why the summary counts two nodes under the finger.
const std::vector<int> kSignal = {0, 600, 0, 0, 480, 0};

// Builds a report from four idle frames and, when withTouch is set, three touched frames.
std::shared_ptr<const noise::NoiseReport> Report(bool withTouch) {
    noise::NodeNoise idle;
    for (int frame = 0; frame < 4; ++frame) {
        std::vector<std::int32_t> cells;
        // Even frames read 100 and odd frames read 100 + 2(n + 1), so each node's idle mean is 100
        // + (n + 1). Node 5 reads 100, 112, 100, 112: 12 peak-to-peak, RMS 6.
        for (int node = 0; node < kNodes; ++node) cells.push_back(100 + (frame % 2) * 2 * (node + 1));
        idle.Add(kGeometry, cells);
    }
    noise::NodeNoise touched;
    for (int frame = 0; frame < 3; ++frame) {
        std::vector<std::int32_t> cells;
        // Touched frames sit at the idle mean plus the node's signal, e.g. node 4 at 105 + 480 =
        // 585, so the rise over the idle mean is exactly kSignal[node].
        for (int node = 0; node < kNodes; ++node) cells.push_back(100 + (node + 1) + kSignal[node]);
        touched.Add(kGeometry, cells);
    }
    // A null touched pointer gives an idle-only report, which the panel shows without signal or
    // SNR.
    return std::make_shared<const noise::NoiseReport>(
        noise::BuildNoiseReport(idle, withTouch ? &touched : nullptr));
}

// Only the fields the panel is checked on are set; the rest keep MeasurementProgress's defaults.
MeasurementProgress Progress(MeasurementStep step, double fraction = 0, std::string instruction = {},
                             std::string problem = {}) {
    MeasurementProgress progress;
    progress.step = step;
    progress.stepFraction = fraction;
    progress.instruction = std::move(instruction);
    progress.problem = std::move(problem);
    return progress;
}

}  // namespace

class MeasurementPanelTest : public QObject {
    Q_OBJECT

  private:
    // Holds the settings file and every file a test writes; it is reset last in cleanup().
    std::unique_ptr<testing::TempFolder> folder_;
    std::unique_ptr<SettingsFile> settings_;
    std::unique_ptr<MeasurementPanel> panel_;
    // The path the stub file chooser returns; an empty path stands for a cancelled dialog.
    QString chosenFile_;
    // Each kind of dialog the panel asked for, in order.
    std::vector<FileChoice> choices_;
    // One entry per FramedNodesChanged emission, holding the node indices it carried.
    std::vector<std::vector<std::size_t>> framed_;

    // Looks a child up by object name. A missing widget stops the whole run with qFatal rather
    // than leaving a null pointer to crash on.
    template <typename Widget>
    Widget* Find(const char* name) {
        Widget* widget = panel_->findChild<Widget*>(name);
        if (!widget) qFatal("no widget %s", name);
        return widget;
    }
    QString Text(const char* label) { return Find<QLabel>(label)->text(); }
    // Clicks only an enabled button. On a disabled one, QVERIFY2 records the failure and returns
    // from this helper without clicking.
    void Click(const char* button) {
        QPushButton* pushButton = Find<QPushButton>(button);
        QVERIFY2(pushButton->isEnabled(), button);
        QTest::mouseClick(pushButton, Qt::LeftButton);
    }
    std::filesystem::path SettingsPath() const { return *folder_ / "settings" / "nimbra.ini"; }
    // Builds a panel on the current settings_ and hooks up the stubbed chooser and the framed-node
    // signal. Calling it again replaces the panel, which is how a test sees what a new panel reads
    // back from the settings file.
    void MakePanel() {
        panel_ = std::make_unique<MeasurementPanel>(*settings_);
        panel_->SetFileChooser(
            [this](QWidget&, FileChoice choice, const QString&, const QString&, const QString&) {
                choices_.push_back(choice);
                return chosenFile_;
            });
        connect(panel_.get(), &MeasurementPanel::FramedNodesChanged, this,
                [this](std::vector<std::size_t> nodes) { framed_.push_back(std::move(nodes)); });
        panel_->show();
    }
    // Writes text as limits.csv in the temp folder and loads it through the loadLimits button,
    // with the chooser answering with that file.
    void LoadLimits(const std::string& text) {
        const std::filesystem::path file = *folder_ / "limits.csv";
        std::ofstream(file) << text;
        chosenFile_ = QString::fromStdString(file.string());
        Click("loadLimits");
    }
    // Reads the visible cells of one worst-nodes row. Hidden columns are skipped, which is how an
    // idle report's rows come out as four cells.
    QStringList TableRow(int row) {
        QTableWidget* table = Find<QTableWidget>("worstNodes");
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            if (!table->isColumnHidden(column)) cells << table->item(row, column)->text();
        return cells;
    }

  private slots:
    // QtTest runs init() before every test, so each one starts with an empty folder, no settings
    // file and a new panel.
    void init() {
        folder_ = std::make_unique<testing::TempFolder>();
        settings_ = std::make_unique<SettingsFile>(SettingsPath());
        chosenFile_.clear();
        choices_.clear();
        framed_.clear();
        MakePanel();
    }
    // The panel was built on *settings_, so it is destroyed before the settings, and both go
    // before the folder they live in.
    void cleanup() {
        panel_.reset();
        settings_.reset();
        folder_.reset();
    }

    // On a machine without a settings file the panel starts with its defaults, and keeps the choices.
    void StartAsksForTheTimesChosenAndKeepsThem() {
        // The defaults are 10 s hands off, 10 s touch, and touch on.
        QCOMPARE(Find<QSpinBox>("handsOffSeconds")->value(), 10);
        QCOMPARE(Find<QSpinBox>("touchSeconds")->value(), 10);
        QVERIFY(Find<QCheckBox>("withTouch")->isChecked());
        std::vector<MeasurementOptions> asked;
        connect(panel_.get(), &MeasurementPanel::StartRequested, this,
                [&](MeasurementOptions options) { asked.push_back(options); });
        Find<QSpinBox>("handsOffSeconds")->setValue(2);
        Find<QSpinBox>("touchSeconds")->setValue(3);
        Find<QCheckBox>("withTouch")->setChecked(false);
        // Start turns the spin boxes' seconds into milliseconds: 2 → 2000 and 3 → 3000.
        Click("start");
        QCOMPARE(asked.size(), 1u);
        QCOMPARE(asked[0].handsOff, std::chrono::milliseconds(2000));
        QCOMPARE(asked[0].touchAndHold, std::chrono::milliseconds(3000));
        QVERIFY(!asked[0].withTouch);

        // Start also writes the choices into the [Tuning] section, with the check box stored as 0
        // or 1.
        const std::string written = testing::ReadText(SettingsPath());
        QVERIFY2(written.find("[Tuning]") != std::string::npos, written.c_str());
        QVERIFY2(written.find("HandsOffSeconds=2") != std::string::npos, written.c_str());
        QVERIFY2(written.find("TouchSeconds=3") != std::string::npos, written.c_str());
        QVERIFY2(written.find("WithTouch=0") != std::string::npos, written.c_str());
        // A second panel over the same settings file reads the saved choices back.
        MakePanel();
        QCOMPARE(Find<QSpinBox>("handsOffSeconds")->value(), 2);
        QCOMPARE(Find<QSpinBox>("touchSeconds")->value(), 3);
        QVERIFY(!Find<QCheckBox>("withTouch")->isChecked());
    }

    void TheButtonsFollowTheSteps() {
        struct Case {
            MeasurementStep step;
            bool start;
            bool fingerIsOn;
            bool cancel;
        };
        // Start is enabled only in Ready and Failed, fingerIsOn only in PlaceFinger, and cancel in
        // the three running steps.
        const std::vector<Case> cases = {
            {MeasurementStep::Ready, true, false, false},
            {MeasurementStep::HandsOff, false, false, true},
            {MeasurementStep::PlaceFinger, false, true, true},
            {MeasurementStep::TouchAndHold, false, false, true},
            {MeasurementStep::Failed, true, false, false},
        };
        for (const Case& c : cases) {
            // No report is passed, so only the buttons change.
            panel_->ShowProgress(Progress(c.step), nullptr);
            // The step's number labels any failure message.
            const QByteArray step = QByteArray::number(static_cast<int>(c.step));
            QVERIFY2(Find<QPushButton>("start")->isEnabled() == c.start, step);
            QVERIFY2(Find<QPushButton>("fingerIsOn")->isEnabled() == c.fingerIsOn, step);
            QVERIFY2(Find<QPushButton>("cancel")->isEnabled() == c.cancel, step);
        }
        bool fingerPlaced = false;
        bool cancelled = false;
        connect(panel_.get(), &MeasurementPanel::FingerPlacedRequested, this, [&] { fingerPlaced = true; });
        connect(panel_.get(), &MeasurementPanel::CancelRequested, this, [&] { cancelled = true; });
        // Going back to PlaceFinger enables both fingerIsOn and cancel for the clicks.
        panel_->ShowProgress(Progress(MeasurementStep::PlaceFinger), nullptr);
        Click("fingerIsOn");
        Click("cancel");
        QVERIFY(fingerPlaced);
        QVERIFY(cancelled);
    }

    void ShowsTheInstructionProgressAndProblem() {
        panel_->ShowProgress(Progress(MeasurementStep::HandsOff, 0.25, "Hands off the panel: 3 s left"),
                             nullptr);
        QCOMPARE(Text("instruction"), QString("Hands off the panel: 3 s left"));
        // The bar counts in thousandths, so a fraction of 0.25 shows as 250.
        QCOMPARE(Find<QProgressBar>("progress")->value(), 250);
        QVERIFY(Text("problem").isEmpty());
        panel_->ShowProgress(Progress(MeasurementStep::Failed, 0, "Press Start to measure again",
                                      "No array frame arrived in 4 s: is the run started?"),
                             nullptr);
        QCOMPARE(Text("problem"), QString("No array frame arrived in 4 s: is the run started?"));
        // A failed run has no report, so there is nothing to save.
        QVERIFY(!Find<QPushButton>("saveCsv")->isEnabled());
    }

    void SumsUpATouchedReportAndListsItsWorstNodes() {
        // The six nodes have peak-to-peak 2, 4, …, 12 and RMS 1 … 6, giving medians of (6 + 8) / 2
        // = 7.0 and (3 + 4) / 2 = 3.5. Under the finger, SNRs 150 and 48 give a median of 99, and
        // 20·log10(99) ≈ 39.9 dB.
        panel_->ShowProgress(Progress(MeasurementStep::Report, 1), Report(true));
        const QString summary = Text("summary");
        for (const char* line :
             {"Idle frames used: 4", "Noise peak-to-peak: median 7.0, worst 12",
              "Noise RMS: median 3.500, worst 6.000", "Touched frames used: 3", "Nodes under the finger: 2",
              "Signal under the finger: median 540.0, worst 480.0",
              "SNR under the finger: median 99.00 (39.9 dB), worst 48.00 (33.6 dB)"})
            QVERIFY2(summary.contains(line), qPrintable(summary));
        // The nodes the heat map frames: under the finger, the lowest SNR first; rows and columns of the
        // array.
        QCOMPARE(Find<QTableWidget>("worstNodes")->rowCount(), 2);
        // Node 4 sits at window row 1, column 1, which with offsets of 1 is array row 2, column 2.
        // It has noise 10, RMS 5, signal 480 and SNR 48 (33.6 dB).
        QCOMPARE(TableRow(0), QStringList({"2", "2", "10", "5.000", "480.0", "48.00", "33.6"}));
        // Node 1 sits at window row 0, column 1, which is array row 1, column 2. Its SNR is 600 /
        // 4 = 150, and 20·log10(150) ≈ 43.5 dB.
        QCOMPARE(TableRow(1), QStringList({"1", "2", "4", "2.000", "600.0", "150.00", "43.5"}));
    }

    void SumsUpAnIdleReportWithoutSignal() {
        panel_->ShowProgress(Progress(MeasurementStep::Report, 1), Report(false));
        const QString summary = Text("summary");
        QVERIFY2(summary.contains("Noise peak-to-peak: median 7.0, worst 12"), qPrintable(summary));
        // Nothing about the finger appears without a touch.
        QVERIFY2(!summary.contains("finger"), qPrintable(summary));
        // Without a touch every node is listed, noisiest first: node 5 at array row 2, column 3,
        // with 12 peak-to-peak.
        QCOMPARE(Find<QTableWidget>("worstNodes")->rowCount(), kNodes);
        QCOMPARE(TableRow(0), QStringList({"2", "3", "12", "6.000"}));
        // A new measurement takes the old report away.
        panel_->ShowProgress(Progress(MeasurementStep::HandsOff), nullptr);
        QVERIFY(Text("summary").isEmpty());
        QCOMPARE(Find<QTableWidget>("worstNodes")->rowCount(), 0);
        QVERIFY(!Find<QPushButton>("saveCsv")->isEnabled());
    }

    void SavesTheCommandLinesFiles() {
        const auto report = Report(true);
        panel_->ShowProgress(Progress(MeasurementStep::Report, 1), report);
        const std::filesystem::path csv = *folder_ / "out" / "report.csv";
        std::filesystem::create_directories(csv.parent_path());
        chosenFile_ = QString::fromStdString(csv.string());
        Click("saveCsv");
        // The saved CSV is exactly what noise::NoiseCsv writes for the same report.
        QCOMPARE(testing::ReadText(csv), noise::NoiseCsv(*report));
        QVERIFY2(Text("fileMessage").startsWith("Saved "), qPrintable(Text("fileMessage")));
        // The folder of the last saved file is kept in the settings as Tuning/LastFolder.
        const std::string folderKept = settings_->GetString("Tuning", "LastFolder", "", 4096);
        QCOMPARE(folderKept, csv.parent_path().string());

        const std::filesystem::path png = *folder_ / "out" / "map.png";
        chosenFile_ = QString::fromStdString(png.string());
        Click("savePng");
        const std::string bytes = testing::ReadText(png);
        // The file must begin with the standard PNG signature.
        QVERIFY(bytes.starts_with("\x89PNG\r\n\x1a\n"));
        // Both saves asked for a Save dialog.
        QCOMPARE(choices_, std::vector<FileChoice>({FileChoice::Save, FileChoice::Save}));
    }

    void AFailedSaveSaysWhyAndLeavesNoFile() {
        panel_->ShowProgress(Progress(MeasurementStep::Report, 1), Report(true));
        for (const char* button : {"saveCsv", "savePng"}) {
            // This path lies in a folder that does not exist, so the save fails and the folder
            // must not be created.
            const std::filesystem::path missing = *folder_ / "no such folder" / "report";
            chosenFile_ = QString::fromStdString(missing.string());
            Click(button);
            QVERIFY2(Text("fileMessage").startsWith("Not saved: "), qPrintable(Text("fileMessage")));
            QVERIFY(!std::filesystem::exists(missing.parent_path()));
            // On Linux /dev/full opens but every write to it fails, so this covers a failing write
            // rather than a failing open.
            chosenFile_ = "/dev/full";
            Click(button);
            QVERIFY2(Text("fileMessage").startsWith("Not saved: "), qPrintable(Text("fileMessage")));
        }
        // A cancelled dialog writes nothing and says nothing.
        chosenFile_.clear();
        Find<QLabel>("fileMessage")->clear();
        Click("saveCsv");
        QVERIFY(Text("fileMessage").isEmpty());
    }

    void LimitsGiveAVerdictAndFrameTheFailingNodes() {
        panel_->ShowProgress(Progress(MeasurementStep::Report, 1), Report(true));
        // Noise max is 10 everywhere, and SNR min is 100 and 40 on the middle column. Peak-to-peak
        // is checked first: only node 5, at 12, is above 10, while node 4's 10 is not. The SNRs
        // 150 and 48 meet 100 and 40.
        LoadLimits("noise max\n10,10,10\n10,10,10\n\nSNR min\n-,100,-\n-,40,-\n");
        // Loading asked for an Open dialog.
        QCOMPARE(choices_, std::vector<FileChoice>({FileChoice::Open}));
        QCOMPARE(Text("verdict"), QString("FAIL"));
        const QString details = Find<QPlainTextEdit>("verdictDetails")->toPlainText();
        QVERIFY2(details.contains("1 of 6 nodes break a limit"), qPrintable(details));
        QVERIFY2(details.contains("row 2, column 3: noise max 12 > 10"), qPrintable(details));
        QCOMPARE(framed_.size(), 1u);
        // The one failing node, 5, is framed on the heat map.
        QCOMPARE(framed_.back(), std::vector<std::size_t>({5}));
        QVERIFY(panel_->Verdict() && !panel_->Verdict()->Passed());

        // The RMS noise is checked once chosen: no node's is above 10.
        Find<QComboBox>("noiseKind")->setCurrentIndex(1);
        // RMS peaks at 6, so nothing breaks and an empty framed list is emitted.
        QCOMPARE(Text("verdict"), QString("PASS"));
        QCOMPARE(framed_.size(), 2u);
        QVERIFY(framed_.back().empty());
        // The chosen noise kind is kept in the settings as rms.
        QCOMPARE(settings_->GetString("Tuning", "LimitsNoiseKind", "", 8), std::string("rms"));

        // A report without a touch has no SNR to check: said so, never counted as passing.
        panel_->ShowProgress(Progress(MeasurementStep::Report, 1), Report(false));
        QCOMPARE(Text("verdict"), QString("PASS"));
        const QString idleDetails = Find<QPlainTextEdit>("verdictDetails")->toPlainText();
        QVERIFY2(idleDetails.contains("Not measured, so not checked: SNR min"), qPrintable(idleDetails));
    }

    void ABadLimitsFileIsNamedAndGivesNoVerdict() {
        panel_->ShowProgress(Progress(MeasurementStep::Report, 1), Report(true));
        // Loading a valid file first shows that a bad file clears an earlier verdict.
        LoadLimits("noise max\n10,10,10\n10,10,10\n");
        QCOMPARE(Text("verdict"), QString("FAIL"));
        // The unreadable cell is named by its place in the limits grid. The verdict label,
        // Verdict() and the framed nodes are all cleared.
        LoadLimits("noise max\n10,10,10\n10,x,10\n");
        QVERIFY2(Text("limitsName").contains("row 2, column 2"), qPrintable(Text("limitsName")));
        QVERIFY(Text("verdict").isEmpty());
        QVERIFY(!panel_->Verdict());
        QVERIFY(framed_.back().empty());
        // Nor does a new report bring the limits read before back.
        panel_->ShowProgress(Progress(MeasurementStep::Report, 1), Report(false));
        QVERIFY(Text("verdict").isEmpty());

        // A file that does not exist is reported in the limits label.
        chosenFile_ = QString::fromStdString((*folder_ / "missing.csv").string());
        Click("loadLimits");
        QVERIFY2(Text("limitsName").startsWith("Cannot read the limits file"),
                 qPrintable(Text("limitsName")));
    }

    void LimitsOfAnotherSizeAreNotChecked() {
        panel_->ShowProgress(Progress(MeasurementStep::Report, 1), Report(true));
        // Limits of 2 × 2 against a 2 × 3 window are not applied: the verdict reads NOT CHECKED,
        // and Verdict() exists but does not count as passed.
        LoadLimits("noise max\n10,10\n10,10\n");
        QCOMPARE(Text("verdict"), QString("NOT CHECKED"));
        QVERIFY(panel_->Verdict() && !panel_->Verdict()->Passed());
    }
};

}  // namespace nimbra::tuning

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot as a test.
QTEST_MAIN(nimbra::tuning::MeasurementPanelTest)
#include "measurement_panel_test.moc"
