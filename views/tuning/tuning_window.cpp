/*
 * Implements the tuning window, which shows a model's snapshots as a heat map with baseline,
 * measurement and status figures beside it. The constructor builds the widgets, loads the saved
 * choices into them, and only then connects the handlers. Each handler writes its choice to the
 * tuning section of the settings, sets choiceChanged_ and calls ShowLatest. A screen timer,
 * running only while the window is shown, also calls ShowLatest. ShowLatest takes the model's
 * latest snapshot, rebuilds the map when the snapshot or a choice changed, and refreshes the texts
 * at most every 250 ms unless a choice, a step or the report changed.
 */
#include "views/tuning/tuning_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/frameless_window.h"
#include "ui/paint_latency.h"
#include "views/tuning/measurement_panel.h"
#include "views/tuning/tuning_heat_map.h"
#include "views/tuning/tuning_status.h"

namespace nimbra::tuning {

namespace {

// Upper bound for both frame boxes and for any frame count read from the settings.
constexpr int kMaxWindowFrames = 100000;
constexpr int kDefaultBaselineFrames = 100;
constexpr std::string_view kQuantityKey = "Quantity";
constexpr std::string_view kNoiseFramesKey = "NoiseFrames";
constexpr std::string_view kBaselineFramesKey = "BaselineFrames";
constexpr std::string_view kNoiseKindKey = "NoiseKind";
constexpr std::string_view kSnrUnitKey = "SnrUnit";
constexpr std::size_t kLongestKey = 32;
// The map changes with every frame; at most 20 paints a second (fewer on a slower screen) show that as
// well as more would, at a fraction of the cost.
constexpr int kMapIntervalMs = 50;
// Least gap between text refreshes (status, baseline bar, panel) when only frames changed.
constexpr qint64 kTextsIntervalMs = 250;
constexpr QSize kOpeningSize(680, 600);

// A stored value outside 1..kMaxWindowFrames gives the fallback: a stored 0 or 200000 yields
// fallback, while 500 stays 500.
int FramesSetting(const SettingsFile& settings, std::string_view key, int fallback) {
    const int frames = settings.GetInt(kTuningSection, key, fallback);
    return frames >= 1 && frames <= kMaxWindowFrames ? frames : fallback;
}

// Replaces the caller's noiseFrames with the saved setting, or the sliding window's default, so
// the model starts with the window size that LoadChoices later reads back into the box.
TuningModelOptions WithNoiseFrames(TuningModelOptions options, const SettingsFile& settings) {
    options.noiseFrames = static_cast<std::size_t>(FramesSetting(
        settings, kNoiseFramesKey, static_cast<int>(noise::SlidingNodeNoise::kDefaultWindowFrames)));
    return options;
}

// The range is the same one FramesSetting accepts, so a loaded value is never clamped by the box.
QSpinBox* FramesBox(QWidget* parent, const char* name) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(1, kMaxWindowFrames);
    box->setSuffix(" frames");
    // Typing 250 takes effect once, not at 2, 25 and 250.
    box->setKeyboardTracking(false);
    return box;
}

// Compares first, so a label refreshed several times a second is only set when its words differ.
void SetTextIfChanged(QLabel& label, const QString& text) {
    if (label.text() != text) label.setText(text);
}

}  // namespace

// model_ is built from services_, which is already moved in because it is declared before model_.
TuningWindow::TuningWindow(QWidget& owner, ViewServices services, TuningModelOptions options)
    : QWidget(&owner, Qt::Window),
      services_(std::move(services)),
      model_(services_.state, WithNoiseFrames(std::move(options), services_.settings)) {
    setObjectName("tuningView");
    setWindowTitle("Tuning");
    BuildControls();
    // LoadChoices runs before ConnectHandlers, so filling the widgets neither writes the settings
    // back nor triggers a refresh.
    LoadChoices();
    ConnectHandlers();
    RecordFlushes(*this, services_.latency);
    // Narrow enough to open beside the main window centred on a full-HD screen without covering its
    // boxes; the user widens it for numbers in every cell.
    resize(kOpeningSize.expandedTo(minimumSizeHint()));
}

TuningWindow::~TuningWindow() {
    // Stops the model even if the window never started it.
    model_.Stop();
}

void TuningWindow::BuildControls() {
    quantityList_ = new QComboBox(this);
    quantityList_->setObjectName("quantityList");
    // Items follow kQuantities order, so a combo index is also an index into kQuantities; Choice
    // and the quantity handler rely on this.
    for (const Quantity quantity : kQuantities) {
        const std::string_view label = QuantityLabel(quantity);
        quantityList_->addItem(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
    }
    noiseFramesBox_ = FramesBox(this, "noiseFramesBox");
    noiseKindList_ = new QComboBox(this);
    noiseKindList_->setObjectName("noiseKindList");
    noiseKindList_->addItems({"peak-to-peak", "RMS"});
    snrUnitList_ = new QComboBox(this);
    snrUnitList_->setObjectName("snrUnitList");
    snrUnitList_->addItems({"dB", "ratio"});
    startButton_ = new QPushButton("START", this);
    startButton_->setObjectName("startButton");
    baselineButton_ = new QPushButton("Capture baseline", this);
    baselineButton_->setObjectName("baselineButton");
    baselineFramesBox_ = FramesBox(this, "baselineFramesBox");
    baselineProgress_ = new QProgressBar(this);
    baselineProgress_->setObjectName("baselineProgress");
    hintLabel_ = new QLabel(this);
    hintLabel_->setObjectName("hintLabel");
    hintLabel_->setWordWrap(true);
    hintLabel_->setAlignment(Qt::AlignCenter);
    heatMap_ = new TuningHeatMap(this);
    heatMap_->setObjectName("heatMap");
    // Lets eventFilter count the map's paints for PaintCount.
    heatMap_->installEventFilter(this);
    panel_ = new MeasurementPanel(services_.settings, this);
    panel_->setObjectName("measurementPanel");
    statusLine_ = new QLabel(this);
    statusLine_->setObjectName("statusLine");
    // A long status never widens the window: it is cut at the window's edge instead.
    statusLine_->setMinimumWidth(1);
    statusLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel("Show", this));
    choices->addWidget(quantityList_);
    choices->addSpacing(12);
    choices->addWidget(new QLabel("Noise over", this));
    choices->addWidget(noiseFramesBox_);
    choices->addWidget(noiseKindList_);
    choices->addSpacing(12);
    choices->addWidget(new QLabel("SNR in", this));
    choices->addWidget(snrUnitList_);
    choices->addStretch(1);

    auto* baseline = new QHBoxLayout;
    baseline->addWidget(baselineButton_);
    baseline->addWidget(new QLabel("of the next", this));
    baseline->addWidget(baselineFramesBox_);
    baseline->addWidget(baselineProgress_, 1);

    auto* mapColumn = new QVBoxLayout;
    mapColumn->addLayout(baseline);
    // What the quantity still needs takes the map's place until it has it.
    mapArea_ = new QStackedWidget(this);
    // The map is page 0 and the hint page 1; ShowMap switches between them by widget.
    mapArea_->addWidget(heatMap_);
    mapArea_->addWidget(hintLabel_);
    mapColumn->addWidget(mapArea_, 1);

    auto* body = new QHBoxLayout;
    body->addLayout(mapColumn, 1);
    body->addWidget(panel_);

    auto* window = new QVBoxLayout(this);
    window->addLayout(choices);
    window->addLayout(body, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(statusLine_, 1);
    bottom->addWidget(startButton_);
    window->addLayout(bottom);

    screenTick_ = new QTimer(this);
    // Never faster than kMapIntervalMs: a 16 ms screen tick still gives a 50 ms timer, while a 100
    // ms tick is kept.
    screenTick_->setInterval(std::max(ScreenTickMs(*this), kMapIntervalMs));
    // The timer only starts in showEvent.
    connect(screenTick_, &QTimer::timeout, this, &TuningWindow::ShowLatest);
}

void TuningWindow::LoadChoices() {
    const SettingsFile& settings = services_.settings;
    const std::optional<Quantity> quantity =
        QuantityFromKey(settings.GetString(kTuningSection, kQuantityKey, "raw", kLongestKey));
    // An unrecognised key falls back to Raw; the cast assumes each Quantity's value equals its
    // position in kQuantities.
    quantityList_->setCurrentIndex(static_cast<int>(quantity.value_or(Quantity::Raw)));
    // Read back from the model, which WithNoiseFrames already set from the same setting.
    noiseFramesBox_->setValue(static_cast<int>(model_.NoiseFrames()));
    baselineFramesBox_->setValue(FramesSetting(settings, kBaselineFramesKey, kDefaultBaselineFrames));
    // Only the exact text "rms" selects index 1; any other stored text shows peak-to-peak, and
    // likewise only "ratio" selects ratio below.
    noiseKindList_->setCurrentIndex(settings.GetString(kTuningSection, kNoiseKindKey, "pp", kLongestKey) ==
                                    "rms");
    snrUnitList_->setCurrentIndex(settings.GetString(kTuningSection, kSnrUnitKey, "dB", kLongestKey) ==
                                  "ratio");
}

void TuningWindow::ConnectHandlers() {
    SettingsFile& settings = services_.settings;
    // Setting the flag before ShowLatest makes it rebuild the map even without a new frame, and
    // refresh the texts at once rather than after the 250 ms gap.
    const auto choiceChanged = [this] {
        choiceChanged_ = true;
        ShowLatest();
    };
    connect(quantityList_, &QComboBox::currentIndexChanged, this,
            [this, &settings, choiceChanged](int index) {
                const std::string_view key = QuantityKey(kQuantities[static_cast<std::size_t>(index)]);
                settings.WriteString(kTuningSection, kQuantityKey, key);
                choiceChanged();
            });
    connect(noiseKindList_, &QComboBox::currentIndexChanged, this, [&settings, choiceChanged](int index) {
        settings.WriteString(kTuningSection, kNoiseKindKey, index == 1 ? "rms" : "pp");
        choiceChanged();
    });
    connect(snrUnitList_, &QComboBox::currentIndexChanged, this, [&settings, choiceChanged](int index) {
        settings.WriteString(kTuningSection, kSnrUnitKey, index == 1 ? "ratio" : "dB");
        choiceChanged();
    });
    connect(noiseFramesBox_, &QSpinBox::valueChanged, this, [this, &settings, choiceChanged](int frames) {
        settings.WriteInt(kTuningSection, kNoiseFramesKey, frames);
        // Keyboard tracking is off, so the model is resized once per finished edit rather than at
        // each typed digit.
        model_.SetNoiseFrames(static_cast<std::size_t>(frames));
        choiceChanged();
    });
    // The baseline size only matters when the button is pressed, so this just saves it.
    connect(baselineFramesBox_, &QSpinBox::valueChanged, this,
            [&settings](int frames) { settings.WriteInt(kTuningSection, kBaselineFramesKey, frames); });
    connect(baselineButton_, &QPushButton::clicked, this, [this, choiceChanged] {
        // Uses the box's value at the moment of the click.
        model_.CaptureBaseline(static_cast<std::size_t>(baselineFramesBox_->value()));
        choiceChanged();
    });
    connect(startButton_, &QPushButton::clicked, this, &TuningWindow::StartStop);
    connect(panel_, &MeasurementPanel::StartRequested, this,
            [this](const MeasurementOptions& options) { model_.StartMeasurement(options); });
    connect(panel_, &MeasurementPanel::FingerPlacedRequested, this, [this] { model_.FingerPlaced(); });
    connect(panel_, &MeasurementPanel::CancelRequested, this, [this] { model_.CancelMeasurement(); });
    connect(panel_, &MeasurementPanel::FramedNodesChanged, this,
            [this, choiceChanged](std::vector<std::size_t> nodes) {
                // Kept for ShowMap, which frames these nodes on every map it builds.
                framed_ = std::move(nodes);
                choiceChanged();
            });
}

// Index 1 selects RMS and ratio and any other index peak-to-peak and dB, matching LoadChoices and
// the handlers.
MapChoice TuningWindow::Choice() const {
    return {.quantity = kQuantities[static_cast<std::size_t>(quantityList_->currentIndex())],
            .noiseKind =
                noiseKindList_->currentIndex() == 1 ? noise::NoiseKind::Rms : noise::NoiseKind::PeakToPeak,
            .snrUnit = snrUnitList_->currentIndex() == 1 ? SnrUnit::Ratio : SnrUnit::Decibels};
}

// running_, the model and the button text change together here; SetRunning changes running_ alone.
void TuningWindow::StartStop() {
    if (running_) {
        running_ = false;
        model_.Stop();
        startButton_->setText("START");
    } else {
        running_ = true;
        model_.Start();
        startButton_->setText("STOP");
    }
}

void TuningWindow::ReplaySought(const CellExtremes& extremes) {
    // Only the noise window restarts; the extremes are not used.
    static_cast<void>(extremes);
    model_.RestartNoise();
}

void TuningWindow::ShowLatest() {
    // The flag is read and cleared together, so each choice change forces one rebuild.
    const bool choiceChanged = choiceChanged_;
    choiceChanged_ = false;
    // A new snapshot or a changed choice rebuilds the map; otherwise the map is left as it is.
    if (model_.TakeSnapshot(snapshot_) || choiceChanged) {
        services_.latency.Showing(snapshot_.rawArrived);
        ShowMap();
        // Stays set until the texts are shown, so a refresh held back by the gap is picked up by a
        // later tick.
        textsDue_ = true;
    }
    if (!textsDue_) return;
    // Figures are read, not watched: a few times a second, but at once when a choice or a step changed.
    const bool stepChanged = snapshot_.baselineState != textsBaselineState_ ||
                             snapshot_.measurement.step != textsMeasurementStep_ ||
                             snapshot_.report != textsReport_;
    // With frames on every tick and no step change, the texts refresh on the first tick at least
    // 250 ms after the last; a new baseline state refreshes on the same tick. An unstarted clock
    // always lets the first refresh through.
    if (!choiceChanged && !stepChanged && textsClock_.isValid() && textsClock_.elapsed() < kTextsIntervalMs)
        return;
    textsDue_ = false;
    textsClock_.start();
    textsBaselineState_ = snapshot_.baselineState;
    textsMeasurementStep_ = snapshot_.measurement.step;
    textsReport_ = snapshot_.report;
    ShowBaselineProgress();
    panel_->ShowProgress(snapshot_.measurement, snapshot_.report);
    SetTextIfChanged(*statusLine_,
                     QString::fromStdString(StatusLine(snapshot_, services_.protocolMode.load() != 0)));
}

void TuningWindow::ShowBaselineProgress() {
    // At least 1, so a wanted count of 0 still gives the bar a range of 0..1 rather than 0..0.
    const int wanted = static_cast<int>(std::max<std::size_t>(snapshot_.baselineFramesWanted, 1));
    switch (snapshot_.baselineState) {
        case noise::BaselineCapture::State::None:
            baselineProgress_->setFormat("no baseline");
            // Range 0..1 at 0 shows an empty bar carrying the text.
            baselineProgress_->setRange(0, 1);
            baselineProgress_->setValue(0);
            return;
        case noise::BaselineCapture::State::Capturing:
            // %v and %m are QProgressBar's value and maximum, filled from the range set below.
            baselineProgress_->setFormat("%v of %m frames");
            break;
        case noise::BaselineCapture::State::Held:
            baselineProgress_->setFormat("baseline: mean of %m frames");
            break;
    }
    baselineProgress_->setRange(0, wanted);
    baselineProgress_->setValue(static_cast<int>(snapshot_.baselineFramesTaken));
}

void TuningWindow::ShowMap() {
    const MapChoice choice = Choice();
    const std::optional<std::string> hint = Unavailable(choice.quantity, snapshot_);
    SetTextIfChanged(*hintLabel_, hint ? QString::fromStdString(*hint) : QString());
    mapArea_->setCurrentWidget(hint ? static_cast<QWidget*>(hintLabel_) : heatMap_);
    // The map is built even while the hint shows, so it is current when the quantity becomes
    // available.
    TuningMap map = BuildMap(choice, snapshot_);
    FrameReportNodes(map, framed_, snapshot_.report.get());
    // Handed over only when SameMap reports a difference, so an unchanged map causes no repaint.
    if (!SameMap(map, heatMap_->Shown())) heatMap_->Show(std::move(map));
}

void TuningWindow::closeEvent(QCloseEvent* event) {
    // Stops through StartStop so the model, running_ and the button stay in step.
    if (running_) StartStop();
    services_.clearBox();
    event->accept();
}

void TuningWindow::showEvent(QShowEvent* event) {
    // The timer runs only while the window is shown, so a hidden window takes no snapshots.
    screenTick_->start();
    QWidget::showEvent(event);
}

void TuningWindow::hideEvent(QHideEvent* event) {
    screenTick_->stop();
    QWidget::hideEvent(event);
}

bool TuningWindow::eventFilter(QObject* watched, QEvent* event) {
    // Counts the map's paints only and passes every event on unfiltered.
    if (watched == heatMap_ && event->type() == QEvent::Paint) ++paints_;
    return QWidget::eventFilter(watched, event);
}

}  // namespace nimbra::tuning
