// An idle recording in which the simulated device reports a finger, measured through nimbra-cli as the
// user runs it: the report warns and names the frames, and --skip-touched leaves them out.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"
#include "tools/noise/array_frame_source.h"

namespace nimbra {
namespace {

using testing::ProcessResult;
using testing::RunningProcess;
using testing::RunProcess;

// Under a loaded machine and a sanitizer the simulator may take long to start; the wait ends as soon as
// it has printed its path.
constexpr auto kStartWait = std::chrono::seconds(30);

// Counts of frames in a saved array recording: all that the source yields, and those whose touch
// report has at least one point.
struct ArrayFrames {
    std::uint64_t all = 0;
    std::uint64_t touched = 0;  // recorded while the device reported a finger
};

ArrayFrames CountArrayFrames(const std::filesystem::path& file) {
    noise::ArrayFrameSource source;
    ArrayFrames counted;
    // A file that cannot be opened counts zero frames, which the later greater-than-zero
    // assertions catch.
    if (!source.Open(file)) return counted;
    while (const noise::SourceFrame* frame = source.Next()) {
        ++counted.all;
        if (frame->touch.numPoints > 0) ++counted.touched;
    }
    return counted;
}

// Records the idle panel of a simulator started with the finger option given, through noise --port.
ProcessResult RecordIdle(const std::string& finger, const std::string& prefix, int frames) {
    // A small 8 by 6 panel; the finger option is passed on as given, 'none' or a position.
    RunningProcess simulator(NIMBRA_CLI_PATH, {"sim", "--columns", "8", "--rows", "6", "--finger", finger});
    const bool started =
        testing::WaitUntil([&] { return simulator.Output().find('\n') != std::string::npos; }, kStartWait);
    EXPECT_TRUE(started) << simulator.Errors();
    // The first line of the simulator's output is its port path, passed to noise --port.
    const std::string port = simulator.Output().substr(0, simulator.Output().find('\n'));
    ProcessResult result = RunProcess(
        NIMBRA_CLI_PATH, {"noise", "--port", port, "--frames", std::to_string(frames), "--save", prefix});
    // The simulator is stopped after the recording run, whatever that run returned.
    simulator.Signal(SIGTERM);
    simulator.Wait();
    return result;
}

// Joining two recordings byte by byte gives one file that noise reads as a single recording of
// both parts' frames.
void Concatenate(const std::vector<std::filesystem::path>& parts, const std::filesystem::path& whole) {
    std::ofstream out(whole, std::ios::binary);
    for (const auto& part : parts) out << testing::ReadText(part);
}

TEST(TouchedIdleTest, FingerFramesInTheIdleRecordingAreNamedAndLeftOutWhenAsked) {
    testing::TempFolder folder;
    const std::string untouchedPrefix = (folder / "untouched").string();
    const std::string touchedPrefix = (folder / "touched").string();
    const ProcessResult untouchedRun = RecordIdle("none", untouchedPrefix, 30);
    ASSERT_EQ(untouchedRun.exitCode, 0) << untouchedRun.err;
    EXPECT_EQ(untouchedRun.err.find("warning"), std::string::npos) << untouchedRun.err;
    const ProcessResult touchedRun = RecordIdle("400,240", touchedPrefix, 20);
    ASSERT_EQ(touchedRun.exitCode, 0) << touchedRun.err;

    const std::filesystem::path untouched = untouchedPrefix + "-idle.dat";
    const std::filesystem::path touched = touchedPrefix + "-idle.dat";
    const ArrayFrames calm = CountArrayFrames(untouched);
    const ArrayFrames finger = CountArrayFrames(touched);
    // The stream's first frames carry its geometry and messages, not always samples.
    ASSERT_GT(calm.all, 0u);
    ASSERT_EQ(calm.touched, 0u);
    ASSERT_GT(finger.all, 0u);
    // Every frame of the finger recording is touched, so the warning's two counts are the same
    // number.
    ASSERT_EQ(finger.touched, finger.all);
    const std::string all = std::to_string(calm.all + finger.all);
    const std::string calmFrames = std::to_string(calm.all);
    const std::string fingerFrames = std::to_string(finger.all);
    const std::string touchedWarning = "warning: the device reported a finger on the panel in " +
                                       fingerFrames + " of the " + fingerFrames + " idle frames used";
    // The warning appears twice: with the command's prefix on standard error and inside the report
    // on standard output.
    EXPECT_NE(touchedRun.err.find("nimbra-cli noise: " + touchedWarning), std::string::npos)
        << touchedRun.err;
    EXPECT_NE(touchedRun.out.find(touchedWarning), std::string::npos) << touchedRun.out;

    const std::filesystem::path mixed = folder / "mixed.dat";
    Concatenate({untouched, touched}, mixed);
    // Without --skip-touched all frames of the mixed file are used with a warning, e.g. 30 calm
    // and 20 finger frames would read 'in 20 of the 50 idle frames used'.
    const ProcessResult kept = RunProcess(NIMBRA_CLI_PATH, {"noise", mixed.string()});
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_NE(kept.err.find("in " + fingerFrames + " of the " + all + " idle frames used"), std::string::npos)
        << kept.err;
    EXPECT_NE(kept.out.find("idle frames: " + all + " used of " + all +
                            " with array samples\nwarning: the device reported a finger on the panel in " +
                            fingerFrames + " of the " + all + " idle frames used"),
              std::string::npos)
        << kept.out;

    // With --skip-touched the finger frames are left out, counted in the summary line, and
    // standard error stays empty.
    const ProcessResult leftOut = RunProcess(NIMBRA_CLI_PATH, {"noise", mixed.string(), "--skip-touched"});
    EXPECT_EQ(leftOut.exitCode, 0) << leftOut.err;
    EXPECT_EQ(leftOut.err, "");
    EXPECT_NE(leftOut.out.find("idle frames: " + calmFrames + " used of " + all + " with array samples, " +
                               fingerFrames +
                               " left out: the device reported a finger on the panel (--skip-touched)\n"),
              std::string::npos)
        << leftOut.out;

    // When every frame is touched, skipping leaves nothing: exit 2, no report, and the reason on
    // standard error.
    const ProcessResult nothingLeft =
        RunProcess(NIMBRA_CLI_PATH, {"noise", touched.string(), "--skip-touched"});
    EXPECT_EQ(nothingLeft.exitCode, 2);
    EXPECT_EQ(nothingLeft.out, "");
    EXPECT_NE(
        nothingLeft.err.find("in all " + fingerFrames + " array frames, and --skip-touched leaves those out"),
        std::string::npos)
        << nothingLeft.err;

    // The same recordings as idle and touched: the finger's nodes are summed up.
    const ProcessResult withTouch =
        RunProcess(NIMBRA_CLI_PATH, {"noise", untouched.string(), "--touch", touched.string()});
    // Only the summary wording is checked, since the signal and SNR figures depend on the
    // simulated finger.
    EXPECT_EQ(withTouch.exitCode, 0) << withTouch.err;
    EXPECT_NE(withTouch.out.find("(signal at least half of the largest); signal median "), std::string::npos)
        << withTouch.out;
    EXPECT_NE(withTouch.out.find("; SNR median "), std::string::npos) << withTouch.out;
}

}  // namespace
}  // namespace nimbra
