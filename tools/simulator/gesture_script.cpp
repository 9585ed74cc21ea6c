/*
 * Holds the demonstration as a fixed table of timed strokes and answers each query by walking that
 * table. TouchesAt folds the elapsed time into one loop, finds the stroke covering that moment and
 * places each finger on the straight line from its start to its end. The table is built once on
 * first use and is only read afterwards, so any time may be asked in any order.
 */
#include "tools/simulator/gesture_script.h"

#include <cstdint>

namespace nimbra::sim {

namespace {

using std::chrono::milliseconds;

struct Position {
    int x;
    int y;
};

struct FingerPath {
    Position from;
    Position to;
};

// A stroke moves its fingers in straight lines from their start to their end; a stroke without
// fingers is a pause with the panel untouched.
struct Stroke {
    milliseconds duration;
    std::vector<FingerPath> fingers;
};

// Taps share this point, which is (400, 240) on the 800 × 480 panel.
constexpr Position kCentre{kPanelWidth / 2, kPanelHeight / 2};
constexpr FingerPath Still(Position at) {
    return {at, at};
}

const std::vector<Stroke>& Strokes() {
    static const std::vector<Stroke> strokes = {
        {milliseconds(500), {{{160, 240}, {640, 240}}}},  // swipe right
        {milliseconds(300), {}},
        {milliseconds(500), {{{640, 240}, {160, 240}}}},  // swipe left
        {milliseconds(300), {}},
        {milliseconds(500), {{{400, 400}, {400, 80}}}},  // swipe up
        {milliseconds(300), {}},
        {milliseconds(500), {{{400, 80}, {400, 400}}}},  // swipe down
        {milliseconds(400), {}},
        {milliseconds(80), {Still(kCentre)}},  // tap
        {milliseconds(500), {}},
        {milliseconds(80), {Still(kCentre)}},  // double tap
        {milliseconds(100), {}},
        {milliseconds(80), {Still(kCentre)}},
        {milliseconds(500), {}},
        {milliseconds(600), {{{360, 240}, {200, 240}}, {{440, 240}, {600, 240}}}},  // pinch out
        {milliseconds(300), {}},
        {milliseconds(600), {{{200, 240}, {360, 240}}, {{600, 240}, {440, 240}}}},  // pinch in
        {milliseconds(300), {}},
        {milliseconds(500), {Still({300, 200}), Still({400, 280}), Still({500, 200})}},  // three fingers
        {milliseconds(500), {}},
    };
    return strokes;
}

// The cast truncates toward zero; e.g. from 160 to 640 at fraction 0.25 gives 160 + 120 = 280.
std::int16_t Between(int from, int to, double fraction) {
    return static_cast<std::int16_t>(from + (to - from) * fraction);
}

}  // namespace

// The durations are summed again on each call; the table above adds up to 7440 ms.
std::chrono::nanoseconds GestureScript::LoopDuration() {
    std::chrono::nanoseconds total{0};
    for (const Stroke& stroke : Strokes()) total += stroke.duration;
    return total;
}

std::vector<TouchPoint> GestureScript::TouchesAt(std::chrono::nanoseconds elapsed) {
    const std::chrono::nanoseconds loop = LoopDuration();
    std::chrono::nanoseconds at = elapsed % loop;
    // % keeps the sign of elapsed, so a negative time is shifted up by one loop: −100 ms becomes
    // 7340 ms, inside the last pause.
    if (at.count() < 0) at += loop;
    for (const Stroke& stroke : Strokes()) {
        // Strokes that end at or before this moment are skipped; e.g. at 1000 ms the first swipe
        // (500) and pause (300) are passed, leaving 200 ms into the swipe left.
        if (at >= stroke.duration) {
            at -= stroke.duration;
            continue;
        }
        // at is below the stroke's duration here, so the fraction lies in [0, 1); a pause has no
        // fingers and yields an empty list.
        const double fraction = std::chrono::duration<double>(at) / stroke.duration;
        std::vector<TouchPoint> touches;
        for (const FingerPath& finger : stroke.fingers) {
            touches.push_back({Between(finger.from.x, finger.to.x, fraction),
                               Between(finger.from.y, finger.to.y, fraction),
                               static_cast<std::int16_t>(kFingerPressure)});
        }
        return touches;
    }
    // Reached only if at were not below the sum of the durations, which the modulo above rules
    // out.
    return {};
}

}  // namespace nimbra::sim
