#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "link/console_output.h"
#include "ui/live_view.h"
#include "views/array/array_analysis.h"
#include "views/array/array_refresher.h"
#include "views/array/colour_legend.h"
#include "views/array/overlay_inputs.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;

namespace nimbra {

class ArrayGrid;
class ScreenRatePrompt;

// The dialogs the array view asks the user through; tests answer them without a user.
struct ArrayViewDialogs {
    // The chosen colour, or nothing when the user cancelled.
    std::function<std::optional<QColor>(QWidget& parent)> chooseColour;
    // The path to save the shown values to, or an empty text when the user cancelled.
    std::function<QString(QWidget& parent)> chooseCsvFile;
};
ArrayViewDialogs StandardArrayViewDialogs();

// The array view: the raw sensor array as a grid of numbered, coloured cells with bars, profiles,
// a guide and the touch trace drawn over it. A refresh thread computes; this window paints what it
// computed at most at the screen's rate.
class C2Array final : public QDialog, public LiveView {
    Q_OBJECT
  public:
    C2Array(QWidget& owner, ViewServices services, ArrayViewDialogs dialogs = StandardArrayViewDialogs());
    ~C2Array() override;

    QWidget& Window() override { return *this; }
    void StartStop() override;
    void SetRunning(bool running) override { running_ = running; }
    std::uint64_t PaintCount() const override;
    // PEAK and JITTER show what playing the recording through to the shown frame would have left.
    void ReplaySought(const CellExtremes& extremes) override;

    bool IsRefreshing() const { return refresher_->Running(); }
    ArrayGrid& Grid() { return *grid_; }
    // What the grid shows now; the refresh thread's newest result reaches it at the next screen refresh.
    const ArraySnapshot& Shown() const { return snapshot_; }
    // The colour scale above the grid's right half, and where its bar is painted in the window.
    const ColourLegend& Legend() const { return *legend_; }
    QRect LegendBar() const;

  public slots:
    // Esc and a system close act as the X button.
    void reject() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void BuildControls();
    void Initialise();
    void ConnectHandlers();
    void ShowLatest();
    void ApplyCellOptions();
    QRect LegendArea() const;
    void UpdateLegend();
    void PaintLegend(QPainter& painter);
    void DrawOverlay(QPainter& painter);
    void OnPeakClicked(bool checked);
    void OnJitterClicked(bool checked);
    void OnRuleButton(int rule);
    void OnSave();
    void OnClose();
    void SaveCheck(QCheckBox* box, const char* key);

    ViewServices services_;
    ArrayViewDialogs dialogs_;
    ProcessConsoleOutput console_;
    // Shows the refresher's news at most once per screen refresh; outlives the refresher, which
    // prompts it.
    std::unique_ptr<ScreenRatePrompt> showNews_;
    std::unique_ptr<ArrayRefresher> refresher_;
    ArraySnapshot snapshot_;
    std::unique_ptr<TouchTrace> trace_;
    std::array<Rgb, 3> ruleColours_{kRuleDefaultColour, kRuleDefaultColour, kRuleDefaultColour};
    bool running_ = false;
    QImage background_;
    std::optional<ColourLegend> legend_;
    QImage legendBar_;  // one pixel high, drawn stretched

    ArrayGrid* grid_ = nullptr;
    QLineEdit* minBox_ = nullptr;
    QLineEdit* maxBox_ = nullptr;
    QSlider* colourRange_ = nullptr;
    QLineEdit* defaultBox_ = nullptr;
    QCheckBox* peakBox_ = nullptr;
    QCheckBox* jitterBox_ = nullptr;
    QLineEdit* jitterFigure_ = nullptr;
    QPushButton* averageButton_ = nullptr;
    QLineEdit* averageFigure_ = nullptr;
    QCheckBox* whiteMinusBox_ = nullptr;
    QCheckBox* invertBox_ = nullptr;
    QCheckBox* xGraphBox_ = nullptr;
    QCheckBox* yGraphBox_ = nullptr;
    QCheckBox* xBarBox_ = nullptr;
    QCheckBox* yBarBox_ = nullptr;
    QCheckBox* drawingBox_ = nullptr;
    QCheckBox* axisBox_ = nullptr;
    QCheckBox* channelsBox_ = nullptr;
    QCheckBox* guideBox_ = nullptr;
    QLineEdit* guideSizeBox_ = nullptr;
    std::array<QPushButton*, 3> ruleButtons_{};
    std::array<QLineEdit*, 3> ruleBoxes_{};
    std::array<QComboBox*, 3> ruleLists_{};
    QPushButton* startButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QLineEdit* infoBox_ = nullptr;
};

}  // namespace nimbra
