#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra::noise {

// The quantities a limits file may bound, in the order they are written back.
enum class LimitQuantity { RawMin, RawMax, NoiseMax, SignalMin, SnrMin };
inline constexpr std::array<LimitQuantity, 5> kLimitQuantities{
    LimitQuantity::RawMin, LimitQuantity::RawMax, LimitQuantity::NoiseMax, LimitQuantity::SignalMin,
    LimitQuantity::SnrMin};

// As written in the file: "raw min", "raw max", "noise max", "signal min", "SNR min".
std::string_view QuantityName(LimitQuantity quantity);
// A minimum fails below its limit, a maximum above it.
bool IsMinimum(LimitQuantity quantity);

// One value per node of the array window, row-major; an empty value is a node without that limit.
using NodeValues = std::vector<std::optional<double>>;

// Limits per node of a window of rows × columns; a quantity not in the file is absent.
struct NodeLimits {
    int rows = 0;
    int columns = 0;
    std::array<std::optional<NodeValues>, kLimitQuantities.size()> matrices;

    const std::optional<NodeValues>& Of(LimitQuantity quantity) const {
        return matrices[static_cast<std::size_t>(quantity)];
    }
    std::optional<NodeValues>& Of(LimitQuantity quantity) {
        return matrices[static_cast<std::size_t>(quantity)];
    }
};

// Whole limits or, when any part of the input is unusable, only the message saying where.
struct LimitsOrError {
    std::optional<NodeLimits> limits;
    std::string error;
};

LimitsOrError ParseLimits(std::string_view text);
// The file format ParseLimits reads; values written so that they read back exactly. Every matrix holds
// rows × columns values, as ParseLimits and DeriveLimits give them.
std::string FormatLimits(const NodeLimits& limits);

enum class NoiseKind { PeakToPeak, Rms };
std::string_view NoiseKindName(NoiseKind kind);

// What was measured per node of a window; each quantity is absent when not measured and a node's value
// absent when that node has none (an SNR with neither signal nor noise). A measurement of the raw mean
// alone gives it as both rawMin and rawMax.
struct NodeMeasurement {
    int rows = 0;
    int columns = 0;
    // Where the window starts in the array: failures name the node by its array row and column.
    int firstRow = 0;
    int firstColumn = 0;
    std::optional<NodeValues> rawMin;
    std::optional<NodeValues> rawMax;
    std::optional<NodeValues> noise;
    NoiseKind noiseKind = NoiseKind::PeakToPeak;
    std::optional<NodeValues> signal;
    std::optional<NodeValues> snr;

    const std::optional<NodeValues>& Of(LimitQuantity quantity) const;
};

struct LimitFailure {
    int row = 0;     // in the array
    int column = 0;  // in the array
    LimitQuantity quantity = LimitQuantity::RawMin;
    double measured = 0;
    double limit = 0;
};

struct UncheckedNode {
    int row = 0;     // in the array
    int column = 0;  // in the array
    LimitQuantity quantity = LimitQuantity::RawMin;
};

enum class NodeVerdict { Pass, Fail };

struct LimitsVerdict {
    // Set when nothing could be checked (another geometry, no quantity both limited and measured).
    std::string unusable;
    int rows = 0;
    int columns = 0;
    int firstRow = 0;
    int firstColumn = 0;
    NoiseKind noiseKind = NoiseKind::PeakToPeak;
    std::vector<NodeVerdict> nodes;  // row-major over the window
    std::vector<LimitQuantity> checked;
    // Limited in the file but absent from the measurement: not checked, never counted as passing.
    std::vector<LimitQuantity> notMeasured;
    // A node with a limit but no measured value of that quantity (for example no SNR where nothing
    // moved): that node is not checked for it.
    std::vector<UncheckedNode> nodesNotMeasured;
    std::vector<LimitFailure> failures;  // in row-major order, by quantity within a node

    bool Passed() const { return unusable.empty() && failures.empty(); }
};

LimitsVerdict CheckLimits(const NodeLimits& limits, const NodeMeasurement& measurement);

// Limits from measurements of known-good panels of one geometry: per node the mean across panels, minus
// (minimums) or plus (maximums) the larger of k standard deviations and floor, so a node that did not
// vary across the panels still gets room. Signal and SNR minimums stop at 0. A quantity is derived
// when every panel measured it, a node when every panel has a finite value for it.
LimitsOrError DeriveLimits(std::span<const NodeMeasurement> panels, double k, double floor);

}  // namespace nimbra::noise
