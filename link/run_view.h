#pragma once

#include <string>

namespace nimbra {

// What a run shows the user. Called from the run's own threads: a window forwards each call to the
// user-interface thread.
class RunView {
  public:
    virtual ~RunView() = default;
    virtual void ShowRunning(bool running) = 0;
    virtual void ShowPaused(bool paused) = 0;
    virtual void EnableControls() = 0;
    virtual void ShowError(const std::string& message) = 0;
    virtual void ShowCountdown(const std::string& text) = 0;
    virtual void PlayCountdownSound() = 0;
};

}  // namespace nimbra
