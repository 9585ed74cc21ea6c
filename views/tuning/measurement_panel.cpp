/*
 * Builds the tuning window's measurement panel. It collects the step times and the touch option,
 * keeps them in the settings' Tuning section, and forwards button presses as StartRequested,
 * FingerPlacedRequested and CancelRequested instead of running a measurement itself. ShowProgress
 * receives each progress snapshot and report from outside; when the report changes, it refills the
 * summary and the worst-node table and checks the limits again. LoadLimits reads and parses a
 * limits file, CheckAgainstLimits compares the report with it using the chosen noise kind, and
 * ShowVerdict shows the result and emits the failing nodes to frame. SaveCsv and SavePng write the
 * current report through WriteReportFiles.
 */
#include "views/tuning/measurement_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "tools/noise/heat_map.h"
#include "tools/noise/noise_heat_map.h"
#include "tools/noise/noise_text.h"
#include "tools/noise/report_measurement.h"

namespace nimbra::tuning {

namespace {

constexpr std::string_view kTuningSection = "Tuning";
constexpr int kDefaultSeconds = 10;
constexpr int kMaxSeconds = 600;
// The progress bar runs from 0 to 1000, so it moves in tenths of a percent.
constexpr int kProgressSteps = 1000;
constexpr std::size_t kFolderCapacity = 4096;
// Far larger than the limits of any array the chip can have; stops a device or a wrong file from being
// read without end.
constexpr qint64 kMaxLimitsFileBytes = 16 * 1024 * 1024;

// These keys are stored both in the settings and as the combo box's item data.
constexpr const char* kPeakToPeakKey = "pp";
constexpr const char* kRmsKey = "rms";

QString Number(double value, int decimals) {
    // An infinite SNR, meaning no noise, prints as "inf" instead of a number.
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return QString::number(value, 'f', decimals);
}

QString Decibels(double ratio) {
    // A zero or negative ratio has no logarithm and shows as "-inf dB". A ratio of 10 gives "20.0
    // dB", and an infinite ratio gives "inf dB".
    if (ratio <= 0) return "-inf dB";
    return Number(20 * std::log10(ratio), 1) + " dB";
}

QString SummaryText(const MeasurementSummary& summary) {
    QString text = QString("Idle frames used: %1\n").arg(summary.idleFrames);
    // The worst peak-to-peak value is an integer and prints without decimals.
    text += QString("Noise peak-to-peak: median %1, worst %2\n")
                .arg(Number(summary.medianNoisePp, 1))
                .arg(summary.worstNoisePp);
    text += QString("Noise RMS: median %1, worst %2")
                .arg(Number(summary.medianNoiseRms, 3), Number(summary.worstNoiseRms, 3));
    // A noise-only report ends here. The signal and SNR lines below dereference the worst values,
    // which SummaryOf always sets together with the medians.
    if (!summary.touchedFrames) return text;
    text += QString("\nTouched frames used: %1\nNodes under the finger: %2")
                .arg(*summary.touchedFrames)
                .arg(summary.nodesUnderFinger);
    if (summary.medianSignal)
        text += QString("\nSignal under the finger: median %1, worst %2")
                    .arg(Number(*summary.medianSignal, 1), Number(*summary.worstSignal, 1));
    if (summary.medianSnr)
        text += QString("\nSNR under the finger: median %1 (%2), worst %3 (%4)")
                    .arg(Number(*summary.medianSnr, 2), Decibels(*summary.medianSnr),
                         Number(*summary.worstSnr, 2), Decibels(*summary.worstSnr));
    return text;
}

QString LimitValue(double value) {
    // Six significant digits are shown, so 0.1 prints as "0.1" and 1234567 as "1.23457e+06".
    return QString::number(value, 'g', 6);
}

QString FailureText(const noise::LimitFailure& failure) {
    // The comparison sign is "<" for a quantity whose limit is a minimum and ">" otherwise, so the
    // line reads as measured value against limit.
    return QString("row %1, column %2: %3 %4 %5 %6")
        .arg(failure.row)
        .arg(failure.column)
        .arg(QString::fromUtf8(noise::QuantityName(failure.quantity)), LimitValue(failure.measured),
             noise::IsMinimum(failure.quantity) ? "<" : ">", LimitValue(failure.limit));
}

QString QuantityList(const std::vector<noise::LimitQuantity>& quantities) {
    QStringList names;
    for (noise::LimitQuantity quantity : quantities)
        names << QString::fromUtf8(noise::QuantityName(quantity));
    return names.join(", ");
}

QString VerdictDetails(const noise::LimitsVerdict& verdict) {
    QString text;
    // An unusable verdict shows only the reason it could not be checked.
    if (!verdict.unusable.empty()) return QString::fromStdString(verdict.unusable);
    const std::size_t nodes = verdict.nodes.size();
    const auto failing =
        static_cast<std::size_t>(std::ranges::count(verdict.nodes, noise::NodeVerdict::Fail));
    // With no failing node, the text names the quantities that were checked; otherwise it lists
    // each failure on its own line.
    if (failing == 0) {
        text = QString("All %1 nodes within the limits of %2").arg(nodes).arg(QuantityList(verdict.checked));
    } else {
        text = QString("%1 of %2 nodes break a limit:").arg(failing).arg(nodes);
        for (const noise::LimitFailure& failure : verdict.failures) text += "\n" + FailureText(failure);
    }
    if (!verdict.notMeasured.empty())
        text += "\nNot measured, so not checked: " + QuantityList(verdict.notMeasured);
    if (!verdict.nodesNotMeasured.empty())
        text += QString(
                    "\n%1 limits of nodes without a measured value (an SNR where nothing moved) were not "
                    "checked")
                    .arg(verdict.nodesNotMeasured.size());
    return text;
}

// Save opens a save dialog and any other choice opens an open dialog; the constructor stores this
// function in chooseFile_, which ChooseFile calls.
QString DefaultFileChooser(QWidget& parent, FileChoice choice, const QString& title, const QString& suggested,
                           const QString& filter) {
    if (choice == FileChoice::Save) return QFileDialog::getSaveFileName(&parent, title, suggested, filter);
    return QFileDialog::getOpenFileName(&parent, title, suggested, filter);
}

// The whole file, or the reason it cannot be had.
std::optional<QByteArray> ReadLimitsFile(const QString& path, QString& problem) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
        return std::nullopt;
    }
    // Reading one byte past the limit tells an oversize file from one exactly at the limit without
    // reading the whole file. A 16 MiB file reads 16777216 bytes and passes; a larger one yields
    // 16777217 bytes and is refused.
    QByteArray text = file.read(kMaxLimitsFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        problem = file.errorString();
        return std::nullopt;
    }
    if (text.size() > kMaxLimitsFileBytes) {
        problem = "it is larger than any limits file (16 MiB)";
        return std::nullopt;
    }
    return text;
}

}  // namespace

MeasurementPanel::MeasurementPanel(SettingsFile& settings, QWidget* parent)
    : QWidget(parent), settings_(settings), chooseFile_(DefaultFileChooser) {
    handsOffSeconds_ = new QSpinBox(this);
    handsOffSeconds_->setObjectName("handsOffSeconds");
    touchSeconds_ = new QSpinBox(this);
    touchSeconds_->setObjectName("touchSeconds");
    for (QSpinBox* seconds : {handsOffSeconds_, touchSeconds_}) {
        seconds->setRange(1, kMaxSeconds);
        seconds->setSuffix(" s");
    }
    // Stored values outside 1..600 are clamped, so the spin boxes always start within their range.
    handsOffSeconds_->setValue(
        std::clamp(settings_.GetInt(kTuningSection, "HandsOffSeconds", kDefaultSeconds), 1, kMaxSeconds));
    touchSeconds_->setValue(
        std::clamp(settings_.GetInt(kTuningSection, "TouchSeconds", kDefaultSeconds), 1, kMaxSeconds));
    withTouch_ = new QCheckBox("With touch", this);
    withTouch_->setObjectName("withTouch");
    // With nothing stored, With touch starts checked.
    withTouch_->setChecked(settings_.GetInt(kTuningSection, "WithTouch", 1) != 0);
    // The touch time can be edited only while With touch is checked.
    connect(withTouch_, &QCheckBox::toggled, touchSeconds_, &QWidget::setEnabled);
    touchSeconds_->setEnabled(withTouch_->isChecked());

    start_ = new QPushButton("Start", this);
    start_->setObjectName("start");
    fingerIsOn_ = new QPushButton("Finger is on", this);
    fingerIsOn_->setObjectName("fingerIsOn");
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancel");
    connect(start_, &QPushButton::clicked, this, &MeasurementPanel::RequestStart);
    connect(fingerIsOn_, &QPushButton::clicked, this, &MeasurementPanel::FingerPlacedRequested);
    connect(cancel_, &QPushButton::clicked, this, &MeasurementPanel::CancelRequested);

    instruction_ = new QLabel(this);
    instruction_->setObjectName("instruction");
    instruction_->setWordWrap(true);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("progress");
    progress_->setRange(0, kProgressSteps);
    progress_->setTextVisible(false);
    problem_ = new QLabel(this);
    problem_->setObjectName("problem");
    problem_->setWordWrap(true);
    problem_->setStyleSheet("color: #b00000;");

    summary_ = new QLabel(this);
    summary_->setObjectName("summary");
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    worstTitle_ = new QLabel(this);
    // Seven columns are created. ShowReport hides the last three (signal, SNR, SNR in dB) for a
    // report without touched frames.
    worstNodes_ = new QTableWidget(0, 7, this);
    worstNodes_->setObjectName("worstNodes");
    worstNodes_->setHorizontalHeaderLabels(
        {"Row", "Column", "Noise p-p", "Noise RMS", "Signal", "SNR", "SNR (dB)"});
    worstNodes_->verticalHeader()->hide();
    worstNodes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    worstNodes_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    saveCsv_ = new QPushButton("Save CSV…", this);
    saveCsv_->setObjectName("saveCsv");
    savePng_ = new QPushButton("Save PNG…", this);
    savePng_->setObjectName("savePng");
    connect(saveCsv_, &QPushButton::clicked, this, &MeasurementPanel::SaveCsv);
    connect(savePng_, &QPushButton::clicked, this, &MeasurementPanel::SavePng);
    fileMessage_ = new QLabel(this);
    fileMessage_->setObjectName("fileMessage");
    fileMessage_->setWordWrap(true);

    noiseKind_ = new QComboBox(this);
    noiseKind_->setObjectName("noiseKind");
    noiseKind_->addItem("Noise p-p", kPeakToPeakKey);
    noiseKind_->addItem("Noise RMS", kRmsKey);
    const std::string kind = settings_.GetString(kTuningSection, "LimitsNoiseKind", kPeakToPeakKey, 8);
    // Any stored value other than "rms" selects peak-to-peak.
    noiseKind_->setCurrentIndex(kind == kRmsKey ? 1 : 0);
    // The verdict depends on which noise figure is compared, so changing the kind saves it and
    // checks the limits again at once.
    connect(noiseKind_, &QComboBox::currentIndexChanged, this, [this] {
        settings_.WriteString(kTuningSection, "LimitsNoiseKind",
                              noiseKind_->currentData().toString().toStdString());
        CheckAgainstLimits();
    });
    loadLimits_ = new QPushButton("Limits…", this);
    loadLimits_->setObjectName("loadLimits");
    connect(loadLimits_, &QPushButton::clicked, this, &MeasurementPanel::LoadLimits);
    limitsName_ = new QLabel("No limits loaded", this);
    limitsName_->setObjectName("limitsName");
    limitsName_->setWordWrap(true);
    verdictLabel_ = new QLabel(this);
    verdictLabel_->setObjectName("verdict");
    QFont big = verdictLabel_->font();
    big.setPointSizeF(big.pointSizeF() * 2.5);
    big.setBold(true);
    verdictLabel_->setFont(big);
    verdictDetails_ = new QPlainTextEdit(this);
    verdictDetails_->setObjectName("verdictDetails");
    verdictDetails_->setReadOnly(true);

    auto* times = new QHBoxLayout;
    times->addWidget(new QLabel("Hands off", this));
    times->addWidget(handsOffSeconds_);
    times->addWidget(withTouch_);
    times->addWidget(touchSeconds_);
    times->addStretch();
    auto* steps = new QHBoxLayout;
    steps->addWidget(start_);
    steps->addWidget(fingerIsOn_);
    steps->addWidget(cancel_);
    steps->addStretch();
    auto* files = new QHBoxLayout;
    files->addWidget(saveCsv_);
    files->addWidget(savePng_);
    files->addStretch();
    auto* limits = new QHBoxLayout;
    limits->addWidget(loadLimits_);
    limits->addWidget(noiseKind_);
    limits->addWidget(limitsName_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(times);
    layout->addLayout(steps);
    layout->addWidget(instruction_);
    layout->addWidget(progress_);
    layout->addWidget(problem_);
    layout->addWidget(summary_);
    layout->addWidget(worstTitle_);
    layout->addWidget(worstNodes_, 1);
    layout->addLayout(files);
    layout->addWidget(fileMessage_);
    layout->addLayout(limits);
    layout->addWidget(verdictLabel_);
    layout->addWidget(verdictDetails_, 1);

    // The panel starts with no report and shows the Ready progress of a fresh GuidedMeasurement,
    // so the buttons and instruction match a measurement not yet started.
    ShowReport();
    ShowProgress(GuidedMeasurement().Progress(GuidedMeasurement::Clock::time_point()), nullptr);
}

void MeasurementPanel::ShowProgress(const MeasurementProgress& progress,
                                    std::shared_ptr<const noise::NoiseReport> report) {
    const bool measuring = progress.step == MeasurementStep::HandsOff ||
                           progress.step == MeasurementStep::PlaceFinger ||
                           progress.step == MeasurementStep::TouchAndHold;
    start_->setEnabled(!measuring);
    // Finger is on is usable only while the measurement waits for a finger.
    fingerIsOn_->setEnabled(progress.step == MeasurementStep::PlaceFinger);
    cancel_->setEnabled(measuring);
    instruction_->setText(QString::fromStdString(progress.instruction));
    // A fraction of 0.25 sets the bar to 250 of 1000; the fraction is clamped first, so
    // out-of-range values stay on the bar.
    progress_->setValue(
        static_cast<int>(std::lround(std::clamp(progress.stepFraction, 0.0, 1.0) * kProgressSteps)));
    problem_->setText(QString::fromStdString(progress.problem));
    // Reports are compared by pointer. The same shared report passes every cycle unchanged, so the
    // table and verdict are rebuilt only when a new report arrives or the report is dropped.
    if (report == report_) return;
    report_ = std::move(report);
    ShowReport();
    CheckAgainstLimits();
}

void MeasurementPanel::RequestStart() {
    const MeasurementOptions options{.handsOff = std::chrono::seconds(handsOffSeconds_->value()),
                                     .touchAndHold = std::chrono::seconds(touchSeconds_->value()),
                                     .withTouch = withTouch_->isChecked()};
    {
        SettingsFile::WriteBatch batch(settings_);
        // The chosen times and touch option are saved at each Start, inside one WriteBatch that
        // ends at the closing brace, so the next panel starts with them.
        settings_.WriteInt(kTuningSection, "HandsOffSeconds", handsOffSeconds_->value());
        settings_.WriteInt(kTuningSection, "TouchSeconds", touchSeconds_->value());
        settings_.WriteInt(kTuningSection, "WithTouch", withTouch_->isChecked() ? 1 : 0);
    }
    // A message from saving the previous report no longer applies once a new measurement starts.
    fileMessage_->clear();
    emit StartRequested(options);
}

void MeasurementPanel::ShowReport() {
    // Saving is possible only while a report exists.
    saveCsv_->setEnabled(report_ != nullptr);
    savePng_->setEnabled(report_ != nullptr);
    fileMessage_->clear();
    worstNodes_->setRowCount(0);
    if (!report_) {
        summary_->clear();
        worstTitle_->clear();
        return;
    }
    summary_->setText(SummaryText(SummaryOf(*report_)));
    const bool touched = report_->touched.has_value();
    worstTitle_->setText(touched ? "Nodes under the finger with the lowest SNR:" : "Noisiest nodes:");
    // Columns 4 to 6 (signal, SNR and SNR in dB) are shown only for a report with touched frames.
    for (int column = 4; column < worstNodes_->columnCount(); ++column)
        worstNodes_->setColumnHidden(column, !touched);
    // The nodes the command line's heat map frames, so the table and the PNG name the same ones.
    const std::vector<std::size_t> worst = noise::HeatMapWorstNodes(*report_);
    worstNodes_->setRowCount(static_cast<int>(worst.size()));
    for (std::size_t row = 0; row < worst.size(); ++row) {
        // worst holds indices into the report's node list, in the order the table shows them.
        const noise::NodeFigures& node = report_->nodes[worst[row]];
        QStringList cells{QString::number(node.row), QString::number(node.column),
                          QString::number(node.noisePp), Number(node.noiseRms, 3)};
        if (touched)
            cells << Number(node.signal, 1) << (node.snr ? Number(*node.snr, 2) : "n/a")
                  << (node.snrDb ? Number(*node.snrDb, 1) : "n/a");
        // Each row holds four cells, or seven with touch, matching the columns that are visible.
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            worstNodes_->setItem(static_cast<int>(row), column, item);
        }
    }
}

QString MeasurementPanel::ChooseFile(FileChoice choice, const QString& title, const QString& name,
                                     const QString& filter) {
    QString folder =
        QString::fromStdString(settings_.GetString(kTuningSection, "LastFolder", "", kFolderCapacity));
    // If the stored folder is empty or no longer a directory, the dialog opens in the home folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    // The suggested path is the folder joined with the file name. For limits the name is empty, so
    // the suggestion is the folder itself.
    const QString chosen = chooseFile_(*this, choice, title, QDir(folder).filePath(name), filter);
    // A cancelled dialog returns an empty path and leaves LastFolder unchanged.
    if (!chosen.isEmpty())
        settings_.WriteString(kTuningSection, "LastFolder", QFileInfo(chosen).absolutePath().toStdString());
    return chosen;
}

void MeasurementPanel::SaveReportFile(const QString& title, const QString& name, const QString& filter,
                                      bool png) {
    if (!report_) return;
    const QString path = ChooseFile(FileChoice::Save, title, name, filter);
    if (path.isEmpty()) return;
    const std::string file = path.toStdString();
    const noise::NoiseReport& report = *report_;
    // The path for the other file type is passed empty. The CSV text and the heat map are handed
    // over as lambdas that read the report by reference.
    const auto problem = noise::WriteReportFiles(
        png ? "" : file, [&] { return noise::NoiseCsv(report); }, png ? file : "",
        [&] { return noise::DrawNoiseHeatMap(report); });
    if (problem) {
        // A problem shows in red; a success resets the style, so an earlier failure's colour does
        // not linger.
        fileMessage_->setStyleSheet("color: #b00000;");
        fileMessage_->setText("Not saved: " + QString::fromStdString(*problem));
        return;
    }
    fileMessage_->setStyleSheet(QString());
    fileMessage_->setText("Saved " + path);
}

void MeasurementPanel::SaveCsv() {
    SaveReportFile("Save the report as CSV", "noise.csv", "CSV files (*.csv)", false);
}

void MeasurementPanel::SavePng() {
    SaveReportFile("Save the heat map as PNG", "noise.png", "PNG images (*.png)", true);
}

void MeasurementPanel::LoadLimits() {
    const QString path = ChooseFile(FileChoice::Open, "Load a limits file", QString(),
                                    "Limits files (*.csv *.txt);;All files (*)");
    if (path.isEmpty()) return;
    // Whatever the file turns out to be, the limits loaded before no longer stand.
    limits_.reset();
    // The path is kept even when the file cannot be read or parsed.
    limitsFile_ = path;
    QString problem;
    const std::optional<QByteArray> text = ReadLimitsFile(path, problem);
    if (!text) {
        limitsName_->setText(QString("Cannot read the limits file %1: %2").arg(path, problem));
    } else {
        // The parser gets the file's raw bytes as a string view; on failure it returns an error
        // text instead of limits.
        noise::LimitsOrError parsed = noise::ParseLimits(std::string_view(text->constData(), text->size()));
        if (parsed.limits) {
            limits_ = std::move(parsed.limits);
            limitsName_->setText("Limits: " + path);
        } else {
            limitsName_->setText(QString("The limits file %1 is unusable: %2")
                                     .arg(path, QString::fromStdString(parsed.error)));
        }
    }
    // The limits are checked again in every case, so a file that fails to load also clears the old
    // verdict.
    CheckAgainstLimits();
}

noise::NoiseKind MeasurementPanel::LimitsNoiseKind() const {
    // Any item data other than "rms" maps to peak-to-peak.
    return noiseKind_->currentData().toString() == kRmsKey ? noise::NoiseKind::Rms
                                                           : noise::NoiseKind::PeakToPeak;
}

void MeasurementPanel::CheckAgainstLimits() {
    // The verdict is dropped first, so a missing report or missing limits leaves no stale result.
    verdict_.reset();
    if (report_ && limits_)
        verdict_ = noise::CheckLimits(*limits_, noise::MeasurementOf(*report_, LimitsNoiseKind()));
    ShowVerdict();
}

void MeasurementPanel::ShowVerdict() {
    if (!verdict_) {
        verdictLabel_->clear();
        // This hint appears only when limits are loaded but there is no report yet.
        verdictDetails_->setPlainText(limits_ && !report_ ? "The limits are checked once a report exists"
                                                          : "");
        // Without a verdict, no node is framed.
        SetFramedNodes({});
        return;
    }
    const noise::LimitsVerdict& verdict = *verdict_;
    if (!verdict.unusable.empty()) {
        verdictLabel_->setText("NOT CHECKED");
        verdictLabel_->setStyleSheet("color: #806000;");
    } else if (verdict.Passed()) {
        verdictLabel_->setText("PASS");
        verdictLabel_->setStyleSheet("color: #008000;");
    } else {
        verdictLabel_->setText("FAIL");
        verdictLabel_->setStyleSheet("color: #c00000;");
    }
    verdictDetails_->setPlainText(VerdictDetails(verdict));
    std::vector<std::size_t> failing;
    for (const noise::LimitFailure& failure : verdict.failures) {
        // Each failure's row and column become an index into the verdict's grid, row by row from
        // its first row and column. Row 5, column 3, with first row 2, first column 1 and 10
        // columns, gives 3 × 10 + 2 = 32.
        const int row = failure.row - verdict.firstRow;
        const int column = failure.column - verdict.firstColumn;
        failing.push_back(static_cast<std::size_t>(row) * static_cast<std::size_t>(verdict.columns) +
                          static_cast<std::size_t>(column));
    }
    // Consecutive failures of the same node collapse into one index.
    failing.erase(std::unique(failing.begin(), failing.end()), failing.end());
    SetFramedNodes(std::move(failing));
}

void MeasurementPanel::SetFramedNodes(std::vector<std::size_t> nodes) {
    // The signal is emitted only when the set of framed nodes actually changes.
    if (nodes == framed_) return;
    framed_ = std::move(nodes);
    emit FramedNodesChanged(framed_);
}

}  // namespace nimbra::tuning
