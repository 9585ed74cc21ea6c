/*
 * Reduces a report to medians and extremes for display. The per-node figures are gathered into
 * vectors for Median, and signal and SNR are kept only for nodes under the finger.
 */
#include "tools/noise/noise_summary.h"

#include <algorithm>
#include <vector>

#include "tools/noise/noise_text.h"

namespace nimbra::noise {

NoiseSummary SummaryOf(const NoiseReport& report) {
    NoiseSummary summary;
    summary.idleFrames = report.idle.used;
    std::vector<double> noisePp;
    std::vector<double> noiseRms;
    std::vector<double> signal;
    std::vector<double> snr;
    for (const NodeFigures& node : report.nodes) {
        noisePp.push_back(static_cast<double>(node.noisePp));
        noiseRms.push_back(node.noiseRms);
        summary.worstNoisePp = std::max(summary.worstNoisePp, node.noisePp);
        summary.worstNoiseRms = std::max(summary.worstNoiseRms, node.noiseRms);
        if (!node.underFinger) continue;
        signal.push_back(node.signal);
        if (node.snr) snr.push_back(*node.snr);
    }
    summary.medianNoisePp = Median(noisePp);
    summary.medianNoiseRms = Median(noiseRms);
    // Without touched frames the signal and SNR fields stay empty and nodesUnderFinger stays 0.
    if (!report.touched) return summary;
    summary.touchedFrames = report.touched->used;
    summary.nodesUnderFinger = signal.size();
    if (!signal.empty()) {
        summary.medianSignal = Median(signal);
        summary.worstSignal = *std::ranges::min_element(signal);
    }
    if (!snr.empty()) {
        summary.medianSnr = Median(snr);
        // An infinite SNR sorts above every finite one, so min_element returns it as the worst
        // only when every collected SNR is infinite.
        summary.worstSnr = *std::ranges::min_element(snr);
    }
    return summary;
}

}  // namespace nimbra::noise
