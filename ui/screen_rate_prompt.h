#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>

class QWidget;

namespace nimbra {

// Lets a view's worker thread tell the GUI thread that there is something new to show. The window's
// `show` runs on the GUI thread as soon as it may, but at most once per screen refresh: prompts that
// come while one is pending are merged into it, and a prompt sooner than a refresh after the last show
// waits out the rest of it. A window that is prompted never needs a timer that looks for news.
class ScreenRatePrompt final : public QObject {
  public:
    // The interval is the window's screen refresh period (ScreenTickMs).
    ScreenRatePrompt(QWidget& window, std::function<void()> show);
    ScreenRatePrompt(int intervalMs, std::function<void()> show);

    // Any thread. The worker that prompts must have stopped before the prompt is destroyed.
    void Prompt();

    // Shows so far, for tests and the window's figures.
    std::uint64_t Shows() const { return shows_; }

  private:
    void Arrive();
    void Fire();

    std::function<void()> show_;
    int intervalMs_;
    std::atomic<bool> pending_{false};
    QElapsedTimer sinceShow_;
    QTimer wait_;
    std::uint64_t shows_ = 0;
};

}  // namespace nimbra
