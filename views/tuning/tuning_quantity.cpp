/*
 * Turns a tuning snapshot into the heat map the window paints: it names each quantity for the list
 * and the settings, tells why a quantity cannot be shown yet, builds its TuningMap with a scale,
 * decimals and caption, frames the nodes that failed a limit, and compares maps so an unchanged
 * one is not repainted. Unavailable is the gate: BuildMap returns a map without cells whenever it
 * gives a reason. Raw, baseline, delta and noise use the latest frame's geometry; signal and SNR
 * use the report's own geometry.
 */
#include "views/tuning/tuning_quantity.h"

#include <algorithm>
#include <cstddef>

namespace nimbra::tuning {

namespace {

struct QuantityNames {
    Quantity quantity;
    std::string_view label;
    std::string_view key;
};
// Sized by kQuantities; NamesOf dereferences its search result, so each Quantity must have an
// entry here.
constexpr std::array<QuantityNames, kQuantities.size()> kNames = {{
    {Quantity::Raw, "Raw counts", "raw"},
    {Quantity::Baseline, "Baseline", "baseline"},
    {Quantity::Delta, "Delta (raw − baseline)", "delta"},
    {Quantity::Noise, "Noise", "noise"},
    {Quantity::Signal, "Signal", "signal"},
    {Quantity::Snr, "SNR", "snr"},
}};

const QuantityNames& NamesOf(Quantity quantity) {
    return *std::find_if(kNames.begin(), kNames.end(),
                         [quantity](const QuantityNames& names) { return names.quantity == quantity; });
}

// Takes the window's size and offsets from the geometry; values are left empty for the caller to
// fill.
TuningMap EmptyMap(const ArrayGeometry& geometry, MapScale scale, int decimals, std::string caption) {
    TuningMap map;
    map.rows = geometry.arrayWindowRows;
    map.columns = geometry.arrayWindowColumns;
    map.firstRow = geometry.arrayRowOffset;
    map.firstColumn = geometry.arrayColumnOffset;
    map.scale = scale;
    map.decimals = decimals;
    map.caption = std::move(caption);
    return map;
}

// Each value becomes an engaged optional double, so every cell has a value; serves the int32,
// int64 and double vectors of the snapshot alike.
template <typename Values>
TuningMap MapOf(const ArrayGeometry& geometry, const Values& values, MapScale scale, int decimals,
                std::string caption) {
    TuningMap map = EmptyMap(geometry, scale, decimals, std::move(caption));
    map.values.reserve(values.size());
    for (const auto value : values) map.values.emplace_back(static_cast<double>(value));
    return map;
}

std::string NoiseName(noise::NoiseKind kind) {
    return kind == noise::NoiseKind::Rms ? "RMS" : "peak-to-peak";
}

// Both report maps use FromZero with one decimal; for SNR the choice picks the dB or ratio figure
// and the matching caption.
TuningMap ReportMap(const MapChoice& choice, const noise::NoiseReport& report) {
    if (choice.quantity == Quantity::Signal) {
        TuningMap map = EmptyMap(report.geometry, MapScale::FromZero, 1,
                                 "signal = |touched − idle| of the measurement (counts)");
        for (const noise::NodeFigures& node : report.nodes) map.values.emplace_back(node.signal);
        return map;
    }
    const bool decibels = choice.snrUnit == SnrUnit::Decibels;
    TuningMap map = EmptyMap(report.geometry, MapScale::FromZero, 1,
                             decibels ? "SNR = signal / noise peak-to-peak of the measurement (dB)"
                                      : "SNR = signal / noise peak-to-peak of the measurement (ratio)");
    for (const noise::NodeFigures& node : report.nodes)
        map.values.push_back(decibels ? node.snrDb : node.snr);
    return map;
}

}  // namespace

std::string_view QuantityLabel(Quantity quantity) {
    return NamesOf(quantity).label;
}

std::string_view QuantityKey(Quantity quantity) {
    return NamesOf(quantity).key;
}

// A linear search over the keys; an unknown key gives nullopt.
std::optional<Quantity> QuantityFromKey(std::string_view key) {
    for (const QuantityNames& names : kNames)
        if (names.key == key) return names.quantity;
    return std::nullopt;
}

std::optional<std::string> Unavailable(Quantity quantity, const TuningSnapshot& snapshot) {
    switch (quantity) {
        case Quantity::Raw:
            if (!snapshot.geometry) return "No array frame yet.";
            return std::nullopt;
        case Quantity::Baseline:
        case Quantity::Delta:
            // Checked before None, so a running capture shows its progress, e.g. "Capturing the
            // baseline: 12 of 50 frames."
            if (snapshot.baselineState == noise::BaselineCapture::State::Capturing)
                return "Capturing the baseline: " + std::to_string(snapshot.baselineFramesTaken) + " of " +
                       std::to_string(snapshot.baselineFramesWanted) + " frames.";
            if (snapshot.baselineState == noise::BaselineCapture::State::None)
                return snapshot.baselineMessage.empty() ? "No baseline yet: press Capture baseline."
                                                        : snapshot.baselineMessage;
            // Delta can be empty with a baseline held, when the latest frame's geometry differs
            // from the baseline's.
            if (quantity == Quantity::Delta && snapshot.delta.empty())
                return "No array frame since the baseline.";
            return std::nullopt;
        case Quantity::Noise:
            if (snapshot.noiseFrames == 0) return "No frame in the noise window yet.";
            return std::nullopt;
        case Quantity::Signal:
        case Quantity::Snr:
            // The report must exist and hold a touch, since signal and SNR come from it.
            if (!snapshot.report || !snapshot.report->touched)
                return "Needs a guided measurement with a touch: press Start below.";
            return std::nullopt;
    }
    return std::nullopt;
}

TuningMap BuildMap(const MapChoice& choice, const TuningSnapshot& snapshot) {
    // After this gate, Signal and SNR always have a report to dereference.
    if (Unavailable(choice.quantity, snapshot)) return {};
    if (choice.quantity == Quantity::Signal || choice.quantity == Quantity::Snr)
        return ReportMap(choice, *snapshot.report);
    const ArrayGeometry& geometry = *snapshot.geometry;
    switch (choice.quantity) {
        case Quantity::Raw:
            return MapOf(geometry, snapshot.raw, MapScale::Span, 0, "raw counts");
        case Quantity::Baseline:
            return MapOf(
                geometry, snapshot.baseline, MapScale::Span, 1,
                "baseline: mean of " + std::to_string(snapshot.baselineFramesTaken) + " frames (counts)");
        case Quantity::Delta:
            return MapOf(geometry, snapshot.delta, MapScale::CentredOnZero, 0,
                         "delta = raw − baseline (counts)");
        case Quantity::Noise: {
            // E.g. RMS over 40 frames gives "noise RMS over the last 40 frames (counts)"; RMS
            // shows two decimals, peak-to-peak none.
            const std::string caption = "noise " + NoiseName(choice.noiseKind) + " over the last " +
                                        std::to_string(snapshot.noiseFrames) + " frames (counts)";
            if (choice.noiseKind == noise::NoiseKind::Rms)
                return MapOf(geometry, snapshot.noiseRms, MapScale::FromZero, 2, caption);
            return MapOf(geometry, snapshot.noisePeakToPeak, MapScale::FromZero, 0, caption);
        }
        case Quantity::Signal:
        case Quantity::Snr:
            break;
    }
    return {};
}

void FrameReportNodes(TuningMap& map, const std::vector<std::size_t>& nodes,
                      const noise::NoiseReport* report) {
    // Cleared first, so a map of another window, or a missing report, ends with no frames.
    map.framed.clear();
    if (report == nullptr) return;
    const ArrayGeometry& window = report->geometry;
    if (map.rows != window.arrayWindowRows || map.columns != window.arrayWindowColumns ||
        map.firstRow != window.arrayRowOffset || map.firstColumn != window.arrayColumnOffset)
        return;
    // Indices beyond the map's values are dropped, so a map without cells frames none.
    for (const std::size_t node : nodes)
        if (node < map.values.size()) map.framed.push_back(node);
}

bool SameMap(const TuningMap& a, const TuningMap& b) {
    // Every field that changes the painting is compared; the values, the longest, last.
    return a.rows == b.rows && a.columns == b.columns && a.firstRow == b.firstRow &&
           a.firstColumn == b.firstColumn && a.scale == b.scale && a.decimals == b.decimals &&
           a.caption == b.caption && a.framed == b.framed && a.values == b.values;
}

}  // namespace nimbra::tuning
