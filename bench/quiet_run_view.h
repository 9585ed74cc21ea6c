#pragma once

#include <atomic>
#include <string>

#include "link/run_view.h"

namespace nimbra {

// A run view for benchmarks: shows nothing, remembers whether an error came.
class QuietRunView final : public RunView {
  public:
    void ShowRunning(bool) override {}
    void ShowPaused(bool) override {}
    void EnableControls() override {}
    void ShowError(const std::string&) override { errorShown = true; }
    void ShowCountdown(const std::string&) override {}
    void PlayCountdownSound() override {}
    std::atomic<bool> errorShown{false};
};

}  // namespace nimbra
