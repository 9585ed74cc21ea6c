#include "ui/paint_latency.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace nimbra {

namespace {

// A top-level widget paints its dirty regions and flushes them to the window system while it handles
// QEvent::UpdateRequest; the filter lets it do that first and records once it is done.
class FlushRecorder final : public QObject {
  public:
    FlushRecorder(QWidget& window, PaintLatency& latency) : QObject(&window), latency_(latency) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest || watched != parent()) return false;
        static_cast<QObject*>(watched)->event(event);
        latency_.Flushed();
        return true;
    }

  private:
    PaintLatency& latency_;
};

}  // namespace

PaintLatency::PaintLatency(Clock clock) : clock_(std::move(clock)) {}

void PaintLatency::Showing(InputClock::time_point newestInput) {
    shown_ = newestInput;
}

void PaintLatency::Flushed() {
    // A repaint that shows no newer input than the last one recorded says nothing about latency.
    if (shown_ <= recorded_) return;
    sinceStart_.Record(clock_() - shown_);
    recorded_ = shown_;
}

void RecordFlushes(QWidget& window, PaintLatency& latency) {
    window.installEventFilter(new FlushRecorder(window, latency));
}

}  // namespace nimbra
