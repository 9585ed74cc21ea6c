/*
 * Tests the scripted gestures the simulator plays in a loop. EpisodesOfOneLoop samples TouchesAt
 * every 5 ms over one loop and groups consecutive samples with fingers down into episodes.
 * Classify names each episode from its finger count and the movement between its first and last
 * samples. The tests check the order of gestures, the double-tap timing, the loop boundary,
 * periodicity and that fingers stay on the panel.
 */
#include "tools/simulator/gesture_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace nimbra::sim {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A lift shorter than this step could fall between samples and merge two gestures into one
// episode.
constexpr milliseconds kStep{5};

// A stretch of the script during which fingers stay on the panel.
struct Episode {
    nanoseconds start{0};
    nanoseconds end{0};
    std::size_t fingers = 0;
    std::vector<TouchPoint> first;
    std::vector<TouchPoint> last;
};

std::vector<Episode> EpisodesOfOneLoop() {
    std::vector<Episode> episodes;
    bool touching = false;
    for (nanoseconds at{0}; at < GestureScript::LoopDuration(); at += kStep) {
        const std::vector<TouchPoint> touches = GestureScript::TouchesAt(at);
        if (touches.empty()) {
            touching = false;
            continue;
        }
        // An empty sample ends the current episode. The next touching sample opens a new one, with
        // itself as both first and last.
        if (!touching) episodes.push_back({at, at, 0, touches, touches});
        touching = true;
        Episode& episode = episodes.back();
        episode.end = at;
        // The largest count seen is kept, so a gesture whose fingers land one after another still
        // counts all of them.
        episode.fingers = std::max(episode.fingers, touches.size());
        episode.last = touches;
    }
    return episodes;
}

double Spread(const std::vector<TouchPoint>& touches) {
    return std::hypot(touches[1].x - touches[0].x, touches[1].y - touches[0].y);
}

std::string Classify(const Episode& episode) {
    if (episode.fingers == 3) return "three fingers";
    // For two fingers, a growing distance between the first two points means a pinch out.
    if (episode.fingers == 2) return Spread(episode.last) > Spread(episode.first) ? "pinch out" : "pinch in";
    const int dx = episode.last[0].x - episode.first[0].x;
    const int dy = episode.last[0].y - episode.first[0].y;
    // Less than 20 pixels of movement on both axes is a tap. Otherwise the larger axis decides,
    // and a falling y counts as up.
    if (std::abs(dx) < 20 && std::abs(dy) < 20) return "tap";
    if (std::abs(dx) > std::abs(dy)) return dx > 0 ? "swipe right" : "swipe left";
    return dy < 0 ? "swipe up" : "swipe down";
}

TEST(GestureScript, PlaysEveryGestureOnceALoopWithTheFingersLiftedBetween) {
    std::vector<std::string> played;
    for (const Episode& episode : EpisodesOfOneLoop()) played.push_back(Classify(episode));
    const std::vector<std::string> expected = {"swipe right", "swipe left",   "swipe up", "swipe down",
                                               "tap",         "tap",          "tap",      "pinch out",
                                               "pinch in",    "three fingers"};
    EXPECT_EQ(played, expected);
}

TEST(GestureScript, TheSecondAndThirdTapsFollowEachOtherAsADoubleTap) {
    const std::vector<Episode> episodes = EpisodesOfOneLoop();
    ASSERT_GE(episodes.size(), 7u);
    // Episodes 4, 5 and 6 are the three taps in the expected order.
    const nanoseconds pauseBeforeDoubleTap = episodes[5].start - episodes[4].end;
    const nanoseconds pauseWithinDoubleTap = episodes[6].start - episodes[5].end;
    // The gap between the last two taps must be less than half the gap before them.
    EXPECT_LT(pauseWithinDoubleTap * 2, pauseBeforeDoubleTap);
}

TEST(GestureScript, OpensWithAFingerDownAndEndsLiftedSoLoopsDoNotRunTogether) {
    EXPECT_EQ(GestureScript::TouchesAt(nanoseconds(0)).size(), 1u);
    // The last sample of the loop is empty, so the final gesture and the next loop's opening
    // finger form separate episodes.
    EXPECT_TRUE(GestureScript::TouchesAt(GestureScript::LoopDuration() - kStep).empty());
}

TEST(GestureScript, RepeatsAfterOneLoopAndKeepsEveryFingerOnThePanel) {
    const nanoseconds loop = GestureScript::LoopDuration();
    for (nanoseconds at{0}; at < loop; at += milliseconds(7)) {
        const std::vector<TouchPoint> now = GestureScript::TouchesAt(at);
        // Three loops later must give identical touches, so TouchesAt repeats with the loop's
        // period.
        const std::vector<TouchPoint> later = GestureScript::TouchesAt(at + 3 * loop);
        ASSERT_EQ(now.size(), later.size()) << at.count();
        ASSERT_LE(now.size(), static_cast<std::size_t>(kMaxScriptFingers));
        for (std::size_t i = 0; i < now.size(); ++i) {
            EXPECT_EQ(now[i].x, later[i].x);
            EXPECT_EQ(now[i].y, later[i].y);
            EXPECT_GE(now[i].x, 0);
            EXPECT_LT(now[i].x, kPanelWidth);
            EXPECT_GE(now[i].y, 0);
            EXPECT_LT(now[i].y, kPanelHeight);
            EXPECT_EQ(now[i].z, kFingerPressure);
        }
    }
}

}  // namespace
}  // namespace nimbra::sim
