/*
 * Checks the status text shown while recording and how often it is repeated on the console.
 * RecordingStatusText names the file and gives the elapsed time since the first frame, the frame
 * count with spaces between thousands and the size in decimal units. RecordingStatusReport::Update
 * gives the tip on every call and the console line on every fifth call while recording. A call
 * with recording off clears both and starts the count again.
 */
#include "link/recording_status.h"

#include <gtest/gtest.h>

namespace nimbra {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Set 1000 s after the clock's epoch, so adding −5 s in the last case still gives a valid time
// point.
const Clock::time_point kBegan = Clock::time_point{} + 1000s;

RecordingProgress Waiting() {
    RecordingProgress progress;
    progress.file = "/home/user/runs/run.dat";
    return progress;
}

// A recording that has had its first frame at kBegan.
RecordingProgress Begun(std::uint64_t frames, std::uint64_t bytes) {
    return {
        .file = "/home/user/runs/run.dat", .begun = true, .began = kBegan, .frames = frames, .bytes = bytes};
}

TEST(RecordingStatusTest, NamesTheFileAndGivesTheTimeFramesAndSize) {
    struct Case {
        RecordingProgress progress;
        Clock::duration sinceFirstFrame;
        const char* text;
    };
    // The times show that whole seconds are cut down, not rounded: 999 ms shows 0:00 and 12.5 s
    // shows 0:12. Hours appear from 3600 s on and do not roll over into days. Sizes are rounded to
    // one decimal before the unit is picked: 999 949 bytes is 999.9 kB, but 999 950 rounds to
    // 1000.0 kB and so shows as 1.0 MB. A clock that reads before the first frame shows 0:00.
    const Case cases[] = {
        {Waiting(), 0s, "Recording run.dat: waiting for the first frame"},
        {Begun(1, 26), 0s, "Recording run.dat: 0:00, 1 frame, 26 bytes"},
        {Begun(0, 1), 999ms, "Recording run.dat: 0:00, 0 frames, 1 byte"},
        {Begun(1234, 1'400'000), 12s + 500ms, "Recording run.dat: 0:12, 1 234 frames, 1.4 MB"},
        {Begun(999, 999), 59s, "Recording run.dat: 0:59, 999 frames, 999 bytes"},
        {Begun(1000, 1000), 60s, "Recording run.dat: 1:00, 1 000 frames, 1.0 kB"},
        {Begun(12'345, 12'345), 605s, "Recording run.dat: 10:05, 12 345 frames, 12.3 kB"},
        {Begun(360'000, 999'949), 3599s, "Recording run.dat: 59:59, 360 000 frames, 999.9 kB"},
        {Begun(360'001, 999'950), 3600s, "Recording run.dat: 1:00:00, 360 001 frames, 1.0 MB"},
        {Begun(1'234'567, 430'000'000), 3723s, "Recording run.dat: 1:02:03, 1 234 567 frames, 430.0 MB"},
        {Begun(8'640'000, 2'100'000'000), 86'400s, "Recording run.dat: 24:00:00, 8 640 000 frames, 2.1 GB"},
        {Begun(1, 1), -5s, "Recording run.dat: 0:00, 1 frame, 1 byte"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordingStatusText(c.progress, c.progress.began + c.sinceFirstFrame), c.text);
}

TEST(RecordingStatusTest, TheTipFollowsEveryUpdateAndTheConsoleEveryFifth) {
    RecordingStatusReport report;
    const RecordingProgress progress = Begun(10, 100);
    std::vector<int> consoleLinesAt;
    // Twelve updates one second apart put console lines at the fifth and the tenth, and the
    // console line is the same text as the tip.
    for (int second = 1; second <= 12; ++second) {
        const auto shown = report.Update(true, progress, kBegan + std::chrono::seconds(second));
        EXPECT_EQ(shown.tip, RecordingStatusText(progress, kBegan + std::chrono::seconds(second)));
        if (!shown.consoleLine.empty()) {
            EXPECT_EQ(shown.consoleLine, shown.tip);
            consoleLinesAt.push_back(second);
        }
    }
    EXPECT_EQ(consoleLinesAt, (std::vector<int>{5, 10}));

    // Stopping clears both texts and restarts the count.
    const auto stopped = report.Update(false, progress, kBegan + 13s);
    EXPECT_EQ(stopped.tip, "");
    EXPECT_EQ(stopped.consoleLine, "");
    // Updates at the same instant still count, so the fifth line comes from the number of updates,
    // not the time.
    for (int second = 1; second <= 4; ++second)
        EXPECT_EQ(report.Update(true, progress, kBegan).consoleLine, "") << "a new recording counts afresh";
    EXPECT_NE(report.Update(true, progress, kBegan).consoleLine, "");
}

}  // namespace
}  // namespace nimbra
