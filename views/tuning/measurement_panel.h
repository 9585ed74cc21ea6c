#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "settings/settings_file.h"
#include "tools/noise/node_limits.h"
#include "tools/noise/noise_report.h"
#include "views/tuning/guided_measurement.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace nimbra::tuning {

// Asks the user for a file to write (Save) or read (Open), starting at the path suggested; an empty
// answer is a choice cancelled. The panel asks the platform's dialogs unless told otherwise.
enum class FileChoice { Save, Open };
using FileChooser = std::function<QString(QWidget& parent, FileChoice choice, const QString& title,
                                          const QString& suggested, const QString& filter)>;

// The tuning window's measurement side: Start (with the hands-off and touch times and whether to
// touch), the present step's instruction and progress bar, "Finger is on" and Cancel; once a report
// exists, its summary (median and worst noise; signal and SNR under the finger), the table of the worst
// nodes and Save CSV… / Save PNG… (the files `nimbra-cli noise --csv/--png` writes); and Limits…, which
// reads a limits file, checks the report against it and shows PASS or FAIL with the failing nodes and
// the limit each broke. Its choices (times, touch, noise kind, last folders) are kept in the settings.
// Lives on the GUI thread; the window feeds it what its thread measured.
class MeasurementPanel : public QWidget {
    Q_OBJECT

  public:
    explicit MeasurementPanel(SettingsFile& settings, QWidget* parent = nullptr);

    // The measurement as the window's thread last left it; report is set in the Report step. Called
    // on the GUI thread, at most at the screen's rate; a report already shown is not laid out again.
    void ShowProgress(const MeasurementProgress& progress, std::shared_ptr<const noise::NoiseReport> report);

    // The report shown, if any, and the verdict of the limits against it, if limits are loaded.
    const std::shared_ptr<const noise::NoiseReport>& ShownReport() const { return report_; }
    const std::optional<noise::LimitsVerdict>& Verdict() const { return verdict_; }

    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

  signals:
    void StartRequested(nimbra::tuning::MeasurementOptions options);
    void FingerPlacedRequested();
    void CancelRequested();
    // The nodes to frame on the map changed (those failing a limit), as row-major indices over the window.
    void FramedNodesChanged(std::vector<std::size_t> nodes);

  private:
    void RequestStart();
    void ShowReport();
    void SaveCsv();
    void SavePng();
    // Asks for a file starting in the folder last used, and remembers the folder of the answer.
    QString ChooseFile(FileChoice choice, const QString& title, const QString& name, const QString& filter);
    void SaveReportFile(const QString& title, const QString& name, const QString& filter, bool png);
    void LoadLimits();
    noise::NoiseKind LimitsNoiseKind() const;
    // Checks the report shown against the limits loaded, when there are both, and shows the verdict.
    void CheckAgainstLimits();
    void ShowVerdict();
    void SetFramedNodes(std::vector<std::size_t> nodes);

    SettingsFile& settings_;
    FileChooser chooseFile_;
    std::shared_ptr<const noise::NoiseReport> report_;
    std::optional<noise::NodeLimits> limits_;
    QString limitsFile_;
    std::optional<noise::LimitsVerdict> verdict_;
    std::vector<std::size_t> framed_;

    QSpinBox* handsOffSeconds_;
    QSpinBox* touchSeconds_;
    QCheckBox* withTouch_;
    QPushButton* start_;
    QPushButton* fingerIsOn_;
    QPushButton* cancel_;
    QLabel* instruction_;
    QProgressBar* progress_;
    QLabel* problem_;
    QLabel* summary_;
    QLabel* worstTitle_;
    QTableWidget* worstNodes_;
    QPushButton* saveCsv_;
    QPushButton* savePng_;
    QLabel* fileMessage_;
    QComboBox* noiseKind_;
    QPushButton* loadLimits_;
    QLabel* limitsName_;
    QLabel* verdictLabel_;
    QPlainTextEdit* verdictDetails_;
};

}  // namespace nimbra::tuning
