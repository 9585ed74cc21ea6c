/*
 * Merges prompts from any thread into GUI-thread calls of show_ that are spaced at least
 * intervalMs_ apart. Prompt raises pending_ and queues Arrive, Arrive either fires at once or arms
 * the single-shot timer for the remainder of the interval, and Fire clears pending_ and restarts
 * the clock.
 */
#include "ui/screen_rate_prompt.h"

#include <QMetaObject>
#include <QWidget>

#include "ui/frameless_window.h"

namespace nimbra {

ScreenRatePrompt::ScreenRatePrompt(QWidget& window, std::function<void()> show)
    : ScreenRatePrompt(ScreenTickMs(window), std::move(show)) {}

ScreenRatePrompt::ScreenRatePrompt(int intervalMs, std::function<void()> show)
    : show_(std::move(show)), intervalMs_(intervalMs) {
    wait_.setSingleShot(true);
    wait_.setTimerType(Qt::PreciseTimer);
    connect(&wait_, &QTimer::timeout, this, &ScreenRatePrompt::Fire);
}

void ScreenRatePrompt::Prompt() {
    // Only the prompt that raises pending_ queues Arrive; later prompts merge into it until Fire
    // clears the flag.
    if (pending_.exchange(true, std::memory_order_acq_rel)) return;
    QMetaObject::invokeMethod(this, &ScreenRatePrompt::Arrive, Qt::QueuedConnection);
}

void ScreenRatePrompt::Arrive() {
    // Before any show the clock is invalid and counts as a full interval, so the first prompt
    // fires at once; with a 16 ms interval and 10 ms elapsed, the timer waits 6 ms.
    const qint64 sinceShow = sinceShow_.isValid() ? sinceShow_.elapsed() : intervalMs_;
    if (sinceShow >= intervalMs_)
        Fire();
    else
        wait_.start(static_cast<int>(intervalMs_ - sinceShow));
}

void ScreenRatePrompt::Fire() {
    // Cleared before showing, so a prompt that comes while the window takes the news is not lost.
    pending_.store(false, std::memory_order_release);
    sinceShow_.start();
    ++shows_;
    show_();
}

}  // namespace nimbra
