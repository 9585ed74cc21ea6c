#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/noise/compare_report.h"
#include "tools/noise/node_limits.h"

namespace nimbra::noise {

// How much a node's noise may grow from recording A to recording B: counts, or a percentage of A's.
struct MaxIncrease {
    double amount = 0;
    bool percent = false;
};

// "N" or "P%": a finite number, not negative; none for anything else.
std::optional<MaxIncrease> ParseMaxIncrease(std::string_view text);

// The nodes, row-major, whose noise of this kind grew by more than allowed; a node's growth that equals
// the allowance passes. A node quiet in A (noise 0) that is noisy in B has grown by more than any
// percentage of nothing; a node quiet in both has not grown.
std::vector<const NodeChange*> NodesGrownTooMuch(const CompareReport& report, MaxIncrease allowed,
                                                 NoiseKind kind);

// For the terminal: "PASS: ..." or "FAIL: ..." and, on failure, one line per node grown too much with
// its row, column, A's and B's noise and the increase in counts and percent.
std::string IncreaseVerdictText(const CompareReport& report, MaxIncrease allowed, NoiseKind kind);

}  // namespace nimbra::noise
