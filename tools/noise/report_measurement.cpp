/*
 * Turns a noise report into a measurement for a limits check. It copies the array window's size
 * and offset, then collects each node's figures in report order into one list per figure. The
 * baseline list fills both raw bounds. Signal and SNR are set only when the report had touched
 * frames; otherwise they keep NodeMeasurement's defaults.
 */
#include "tools/noise/report_measurement.h"

namespace nimbra::noise {

NodeMeasurement MeasurementOf(const NoiseReport& report, NoiseKind noiseKind) {
    NodeMeasurement measurement;
    measurement.rows = report.geometry.arrayWindowRows;
    measurement.columns = report.geometry.arrayWindowColumns;
    measurement.firstRow = report.geometry.arrayRowOffset;
    measurement.firstColumn = report.geometry.arrayColumnOffset;
    measurement.noiseKind = noiseKind;
    NodeValues baseline;
    NodeValues noise;
    NodeValues signal;
    NodeValues snr;
    for (const NodeFigures& figures : report.nodes) {
        baseline.push_back(figures.baseline);
        noise.push_back(noiseKind == NoiseKind::Rms ? figures.noiseRms
                                                    : static_cast<double>(figures.noisePp));
        signal.push_back(figures.signal);
        snr.push_back(figures.snr);
    }
    // Copied rather than moved, because the next line moves the same values into rawMax.
    measurement.rawMin = baseline;
    measurement.rawMax = std::move(baseline);
    measurement.noise = std::move(noise);
    if (report.touched) {
        measurement.signal = std::move(signal);
        measurement.snr = std::move(snr);
    }
    return measurement;
}

}  // namespace nimbra::noise
