#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "settings/settings_file.h"
#include "tools/noise/node_limits.h"
#include "tools/noise/noise_report.h"
#include "views/tuning/guided_measurement.h"

namespace nimbra::tuning {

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

  signals:
    void StartRequested(nimbra::tuning::MeasurementOptions options);
    void FingerPlacedRequested();
    void CancelRequested();
    // The nodes to frame on the map changed (those failing a limit), as row-major indices over the window.
    void FramedNodesChanged(std::vector<std::size_t> nodes);

  private:
    SettingsFile& settings_;
    std::shared_ptr<const noise::NoiseReport> report_;
    std::optional<noise::LimitsVerdict> verdict_;
};

}  // namespace nimbra::tuning
