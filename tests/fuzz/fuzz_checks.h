/*
 * Checks shared by the fuzz targets: an output that drops all console and log text, a Require that
 * prints the broken rule to stderr and aborts so the fuzzer records a crash, and CheckState, which
 * holds the history count, history write index and current touch point count within their fixed
 * bounds after any decoding.
 */
#pragma once

#include <cstdio>
#include <cstdlib>

#include "link/acquisition_state.h"
#include "link/console_output.h"

namespace nimbra::fuzzing {

class DiscardOutput final : public ConsoleOutput {
  public:
    void Console(std::string_view) override {}
    void Log(std::string_view) override {}
};

inline void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

// What must hold after decoding anything at all.
inline void CheckState(const AcquisitionState& state) {
    state.Read([](const AcquisitionData& data) {
        Require(data.historyCount >= 0 && data.historyCount <= kTouchHistoryEntries,
                "history count in range");
        Require(data.historyWriteIndex >= 0 && data.historyWriteIndex < kTouchHistoryEntries,
                "history write index in range");
        Require(data.currentTouch.numPoints >= 0 && data.currentTouch.numPoints <= kMaxTouchPoints,
                "current touch point count in range");
        return 0;
    });
}

}  // namespace nimbra::fuzzing
