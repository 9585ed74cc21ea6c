/*
 * Tests PaintLatency, which pairs the input stamp of the content last shown with the time of the
 * next flush and records the difference in a LatencyHistogram. The table test drives Showing and
 * Flushed by hand, with an injected clock that moves only at flushes. It compares the histogram's
 * count, maximum and non-empty buckets with a histogram built from the expected latencies. The
 * second test wires a real window through RecordFlushes. It checks that the clock is read after
 * the window's paint in the same update request, and that repaints of an unchanged stamp add
 * nothing.
 */
#include "ui/paint_latency.h"

#include <QPainter>
#include <QTest>
#include <QWidget>
#include <vector>

namespace nimbra {

namespace {

using std::chrono::milliseconds;

// A step of a view's life: content taken whose newest input arrived `at` ms after the start (never
// stamped when negative), or a flush at `at` ms after the start.
struct Step {
    enum Kind { Showing, Flushed } kind;
    // Milliseconds after the start: for Showing the input's time, with a negative value standing
    // for a default time_point; for Flushed the clock's time.
    int at;
};

// The expected histogram is filled through the same Record call, so its buckets fall wherever the
// real ones do.
LatencyHistogram Latencies(std::vector<int> milliseconds) {
    LatencyHistogram histogram;
    for (int ms : milliseconds) histogram.Record(std::chrono::milliseconds(ms));
    return histogram;
}

// A window that shows the input stamped `stamp` in every paint.
class StampedWindow final : public QWidget {
  public:
    explicit StampedWindow(PaintLatency& latency) : latency_(latency) { resize(40, 30); }
    // Default-initialised, the same value the table test passes for content of no input.
    InputClock::time_point stamp{};
    int paints = 0;

  protected:
    // Each paint reports the current stamp before counting itself, so the clock lambda can read
    // how many paints preceded a flush.
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::darkGreen);
        latency_.Showing(stamp);
        ++paints;
    }

  private:
    // Held by reference, so the PaintLatency must outlive the window; the test declares it first.
    PaintLatency& latency_;
};

}  // namespace

class PaintLatencyTest : public QObject {
    Q_OBJECT

  private slots:
    void recordsEachNewInputOnceAtItsFirstFlush_data() {
        QTest::addColumn<std::vector<Step>>("steps");
        QTest::addColumn<std::vector<int>>("recorded");
        using S = Step;
        // Latency is flush time minus input time: 18 − 10 = 8.
        QTest::newRow("shown, flushed")
            << std::vector<S>{{S::Showing, 10}, {S::Flushed, 18}} << std::vector{8};
        QTest::newRow("a repaint with nothing newer records nothing")
            << std::vector<S>{{S::Showing, 10}, {S::Flushed, 18}, {S::Flushed, 30}} << std::vector{8};
        QTest::newRow("the same input shown again records nothing")
            << std::vector<S>{{S::Showing, 10}, {S::Flushed, 15}, {S::Showing, 10}, {S::Flushed, 40}}
            << std::vector{5};
        // The later of two stamps shown before one flush is used: 20 − 12 = 8.
        QTest::newRow("the newest content taken before a flush counts")
            << std::vector<S>{{S::Showing, 10}, {S::Showing, 12}, {S::Flushed, 20}} << std::vector{8};
        // Each input is measured from its own showing: 15 − 10 = 5, then 26 − 20 = 6.
        QTest::newRow("each newer input counts")
            << std::vector<S>{{S::Showing, 10}, {S::Flushed, 15}, {S::Showing, 20}, {S::Flushed, 26}}
            << std::vector{5, 6};
        // A stamp of 8 is older than the 10 already recorded, so the later flush adds nothing.
        QTest::newRow("older input shown again (a replaced state) records nothing")
            << std::vector<S>{{S::Showing, 10}, {S::Flushed, 15}, {S::Showing, 8}, {S::Flushed, 20}}
            << std::vector{5};
        // The first flush has nothing to pair with; the second gives 11 − 10 = 1.
        QTest::newRow("a flush before anything is shown records nothing")
            << std::vector<S>{{S::Flushed, 5}, {S::Showing, 10}, {S::Flushed, 11}} << std::vector{1};
        QTest::newRow("content of no input records nothing")
            << std::vector<S>{{S::Showing, -1}, {S::Flushed, 5}} << std::vector<int>{};
    }
    void recordsEachNewInputOnceAtItsFirstFlush() {
        QFETCH(std::vector<Step>, steps);
        QFETCH(std::vector<int>, recorded);
        const InputClock::time_point start = InputClock::now();
        InputClock::time_point now = start;
        // The lambda reads `now` by reference, so each Flushed sees the time set just before it.
        PaintLatency latency([&now] { return now; });
        for (const Step& step : steps) {
            if (step.kind == Step::Flushed) {
                now = start + milliseconds(step.at);
                latency.Flushed();
            } else {
                latency.Showing(step.at < 0 ? InputClock::time_point{} : start + milliseconds(step.at));
            }
        }
        const LatencyHistogram expected = Latencies(recorded);
        // Count, maximum and bucket layout are compared rather than the individual values.
        QCOMPARE(latency.SinceStart().Count(), expected.Count());
        QCOMPARE(latency.SinceStart().Max(), expected.Max());
        QVERIFY(latency.SinceStart().NonEmptyBuckets() == expected.NonEmptyBuckets());
    }

    // The window paints and flushes while it handles its update request; the flush is recorded after.
    void aWindowsFlushRecordsAfterItsPaint() {
        // The clock always answers seven milliseconds after this moment, so every latency is fixed
        // by the stamp alone.
        const InputClock::time_point arrived = InputClock::now();
        int paintsWhenFlushed = -1;
        // Stays null until `shown` exists, and the clock lambda dereferences it, so no flush may
        // be recorded before the assignment below.
        StampedWindow* window = nullptr;
        PaintLatency latency([&] {
            paintsWhenFlushed = window->paints;
            return arrived + milliseconds(7);
        });
        StampedWindow shown(latency);
        window = &shown;
        // Hooks the window's flushes to latency.Flushed().
        RecordFlushes(shown, latency);
        // The first paint, at exposure, does not go through an update request.
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        // The stamp is set only after exposure, so the first paint showed the default stamp and
        // recorded nothing.
        shown.stamp = arrived;
        shown.update();
        QTRY_COMPARE(latency.SinceStart().Count(), 1u);
        QCOMPARE(latency.SinceStart().Max(), milliseconds(7));
        // Equal counts mean the flush clock was read after the paint that showed the stamp, not
        // before it.
        QCOMPARE(paintsWhenFlushed, shown.paints);

        // A repaint of the same input is flushed in the same request as its paint, and records nothing.
        const int paints = shown.paints;
        shown.update();
        QTRY_VERIFY(shown.paints > paints);
        QCOMPARE(latency.SinceStart().Count(), 1u);

        // The clock still returns arrived + 7, so this input's latency is 7 − 3 = 4.
        shown.stamp = arrived + milliseconds(3);
        shown.update();
        QTRY_COMPARE(latency.SinceStart().Count(), 2u);
        QVERIFY(latency.SinceStart().NonEmptyBuckets() == Latencies({7, 4}).NonEmptyBuckets());
    }
};

}  // namespace nimbra

QTEST_MAIN(nimbra::PaintLatencyTest)
#include "paint_latency_test.moc"
