#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/noise/node_limits.h"
#include "views/tuning/tuning_map.h"
#include "views/tuning/tuning_model.h"

namespace nimbra::tuning {

// The quantities the tuning window maps, in the order of its list.
enum class Quantity { Raw, Baseline, Delta, Noise, Signal, Snr };
inline constexpr std::array<Quantity, 6> kQuantities = {Quantity::Raw,   Quantity::Baseline, Quantity::Delta,
                                                        Quantity::Noise, Quantity::Signal,   Quantity::Snr};
// The list's text, and the name the settings keep it by.
std::string_view QuantityLabel(Quantity quantity);
std::string_view QuantityKey(Quantity quantity);
std::optional<Quantity> QuantityFromKey(std::string_view key);

enum class SnrUnit { Decibels, Ratio };

struct MapChoice {
    Quantity quantity = Quantity::Raw;
    noise::NoiseKind noiseKind = noise::NoiseKind::PeakToPeak;
    SnrUnit snrUnit = SnrUnit::Decibels;
};

// Why the quantity cannot be shown yet, in a few words for the user; nothing when it can.
std::optional<std::string> Unavailable(Quantity quantity, const TuningSnapshot& snapshot);

// The map of the chosen quantity over the latest frame's window; a map without cells when it is
// unavailable. Signal and SNR are the guided measurement's report, over the report's window.
TuningMap BuildMap(const MapChoice& choice, const TuningSnapshot& snapshot);

// Frames the nodes (those of the report that failed a limit, as indices over the report's window) on the
// map when it covers the report's window; a map of another window frames none.
void FrameReportNodes(TuningMap& map, const std::vector<std::size_t>& nodes,
                      const noise::NoiseReport* report);

// Whether two maps would paint the same, so that a map that did not change is not painted again.
bool SameMap(const TuningMap& a, const TuningMap& b);

}  // namespace nimbra::tuning
