#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "ui/live_view.h"
#include "views/tuning/tuning_model.h"
#include "views/tuning/tuning_quantity.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTimer;

namespace nimbra::tuning {

class MeasurementPanel;
class TuningHeatMap;

// Where the tuning window keeps its choices.
inline constexpr std::string_view kTuningSection = "Tuning";

// The tuning window: one heat map of the array window in the quantity chosen (raw, baseline, delta,
// noise over the last N frames, or the guided measurement's signal and SNR), "Capture baseline", the
// guided measurement's panel and a status line. Its thread takes every array frame; the window paints
// at most at the screen's rate, and only when something changed. An ordinary resizable window rather
// than a fixed panel like the specified views: the map is worth every pixel the user gives it.
class TuningWindow final : public QWidget, public LiveView {
    Q_OBJECT
  public:
    TuningWindow(QWidget& owner, ViewServices services, TuningModelOptions options = {});
    ~TuningWindow() override;

    QWidget& Window() override { return *this; }
    void StartStop() override;
    void SetRunning(bool running) override { running_ = running; }
    std::uint64_t PaintCount() const override { return paints_; }
    // The frames after a seek are not one stretch with those before it: the noise window starts again.
    void ReplaySought(const CellExtremes& extremes) override;

    TuningHeatMap& HeatMap() { return *heatMap_; }
    const TuningSnapshot& Shown() const { return snapshot_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void LoadChoices();
    void ConnectHandlers();
    MapChoice Choice() const;
    void ShowLatest();
    void ShowMap();
    void ShowBaselineProgress();

    ViewServices services_;
    TuningModel model_;
    TuningSnapshot snapshot_;
    std::vector<std::size_t> framed_;
    bool running_ = false;
    bool choiceChanged_ = true;
    // The figures beside the map (status, baseline bar, measurement) as last shown.
    bool textsDue_ = false;
    QElapsedTimer textsClock_;
    noise::BaselineCapture::State textsBaselineState_ = noise::BaselineCapture::State::None;
    MeasurementStep textsMeasurementStep_ = MeasurementStep::Ready;
    std::shared_ptr<const noise::NoiseReport> textsReport_;
    std::uint64_t paints_ = 0;

    QComboBox* quantityList_ = nullptr;
    QSpinBox* noiseFramesBox_ = nullptr;
    QComboBox* noiseKindList_ = nullptr;
    QComboBox* snrUnitList_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* baselineButton_ = nullptr;
    QSpinBox* baselineFramesBox_ = nullptr;
    QProgressBar* baselineProgress_ = nullptr;
    QStackedWidget* mapArea_ = nullptr;
    QLabel* hintLabel_ = nullptr;
    TuningHeatMap* heatMap_ = nullptr;
    MeasurementPanel* panel_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QTimer* screenTick_ = nullptr;
};

}  // namespace nimbra::tuning
