// Opening a long recording for the player and seeking in it: makes a recording of the simulator's
// frames (by default an hour of 32 × 18 16-bit frames at 100 frames a second, about 430 MB) with its
// time index in a temporary folder, then measures opening it, building the cursor's checkpoints, seeks
// while they are built and after, and the memory the source and the cursor add. The folder is removed
// at the end.
//
// Usage: replay_seek_bench [--frames N] [--seeks N] [--folder DIR]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "link/recording_index.h"
#include "link/recording_source.h"
#include "link/replay_cursor.h"
#include "tools/simulator/simulator_options.h"
#include "tools/simulator/uart_stream.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process's resident memory in kB, from /proc/self/status.
long ResidentKilobytes() {
    // Returns -1 when the file cannot be read or has no VmRSS line. strtol skips the spaces after
    // the tag and stops at " kB".
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

struct Options {
    // 360 000 frames at 100 frames a second is one hour of recording.
    std::size_t frames = 360'000;
    std::size_t seeks = 1000;
    std::filesystem::path folder = std::filesystem::temp_directory_path();
};

bool ReadOptions(int argc, char** argv, Options& options) {
    // Arguments are read as name and value pairs. An unknown name fails the parse. A value that is
    // not a number reads as 0, so the frames and seeks checks below reject it.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--frames")
            options.frames = std::strtoull(argv[i + 1], nullptr, 10);
        else if (name == "--seeks")
            options.seeks = std::strtoull(argv[i + 1], nullptr, 10);
        else if (name == "--folder")
            options.folder = argv[i + 1];
        else
            return false;
    }
    // An even argc means a name was left without a value. At least two frames and one seek are
    // required, so SpreadOf never gets an empty list.
    return argc % 2 == 1 && options.frames >= 2 && options.seeks >= 1;
}

// The recording as the simulator streams it, and its index: frames 10 ms apart with up to 1 ms of
// jitter, as a recorder receiving them would stamp them.
bool MakeRecording(const std::filesystem::path& file, std::size_t frames) {
    nimbra::sim::SimulatorOptions device;
    device.columns = 32;
    device.rows = 18;
    device.sampleWidth = 2;
    nimbra::sim::UartStream stream(device);
    stream.Receive('r');
    std::ofstream recording(file, std::ios::binary);
    std::ofstream index(nimbra::RecordingIndexPath(file), std::ios::binary);
    // The index starts with its header, followed by one entry per frame in recording order.
    const auto header = nimbra::EncodeRecordingIndexHeader();
    index.write(reinterpret_cast<const char*>(header.data()), header.size());
    std::mt19937 jitter(7);
    std::uint64_t offset = 0;
    for (std::size_t n = 0; n < frames; ++n) {
        const auto scriptTime = std::chrono::milliseconds(10) * static_cast<std::int64_t>(n);
        const std::vector<std::uint8_t> frame = stream.NextFrame(scriptTime);
        // Each stamp stays inside its own 10 ms slot. For example, frame 3 with a jitter draw
        // ending in 789 gets 30 789 µs. Stamps therefore always increase.
        const std::uint64_t microseconds = n * 10'000 + jitter() % 1000;
        // The entry holds the byte offset where this frame starts, taken before the frame is
        // written. Frame 0 is at 0, and frame 1 starts at frame 0's size.
        const auto entry = nimbra::EncodeRecordingIndexEntry({offset, microseconds});
        recording.write(reinterpret_cast<const char*>(frame.data()),
                        static_cast<std::streamsize>(frame.size()));
        index.write(reinterpret_cast<const char*>(entry.data()), entry.size());
        offset += frame.size();
    }
    // Closing flushes the streams first, so good() also reports a failed final write.
    recording.close();
    index.close();
    return recording.good() && index.good();
}

struct Spread {
    double median = 0;
    double p99 = 0;
    double worst = 0;
};

// Takes the times by value, so sorting leaves the caller's list untouched.
Spread SpreadOf(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const auto at = [&](double share) {
        // The index is share × count rounded down and capped at the last element. With 20 times,
        // the median is element 10 and p99 is floor(19.8) = 19, the slowest.
        return times[std::min(times.size() - 1,
                              static_cast<std::size_t>(share * static_cast<double>(times.size())))];
    };
    return {at(0.5), at(0.99), times.back()};
}

// Seeks to random frames; the time of each in milliseconds. False when a seek failed.
bool TimeSeeks(nimbra::ReplayCursor& cursor, std::size_t frames, std::size_t count, std::mt19937& random,
               std::vector<double>& times) {
    nimbra::ReplayState state;
    std::string problem;
    for (std::size_t i = 0; i < count; ++i) {
        // The generator is shared across calls and seeded in Run. The early and later seek sets
        // therefore differ, but each run repeats the same frames.
        const std::size_t frame = random() % frames;
        // Only StateAfter is timed, not the frame choice or the bookkeeping.
        const Clock::time_point start = Clock::now();
        if (!cursor.StateAfter(frame, state, problem)) {
            std::fprintf(stderr, "seek to frame %zu failed: %s\n", frame, problem.c_str());
            return false;
        }
        times.push_back(MillisecondsSince(start));
    }
    return true;
}

void WaitForCheckpoints(const nimbra::ReplayCursor& cursor) {
    // Polling every 5 ms can add up to 5 ms to the measured build time.
    while (cursor.CheckpointsBuilt() < cursor.CheckpointsWanted())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int Run(const Options& options, const std::filesystem::path& file) {
    Clock::time_point start = Clock::now();
    if (!MakeRecording(file, options.frames)) {
        std::fprintf(stderr, "cannot write the recording in %s\n", file.parent_path().c_str());
        return 1;
    }
    std::printf("recording: %zu frames, %.1f MB, made in %.1f s\n", options.frames,
                static_cast<double>(std::filesystem::file_size(file)) / 1e6, MillisecondsSince(start) / 1000);

    // Measured before opening, so the difference at the end covers the source and everything the
    // cursors allocated after it.
    const long residentBefore = ResidentKilobytes();
    start = Clock::now();
    const nimbra::OpenedRecording opened = nimbra::OpenRecording(file);
    const double openMilliseconds = MillisecondsSince(start);
    // A null source means the open failed, with the reason in problem. A non-empty notice is
    // appended after "; ".
    if (opened.source == nullptr) {
        std::fprintf(stderr, "cannot open the recording: %s\n", opened.problem.c_str());
        return 1;
    }
    std::printf("open: %.1f ms (goal 1000 ms)%s%s\n", openMilliseconds, opened.notice.empty() ? "" : "; ",
                opened.notice.c_str());

    std::mt19937 random(1);
    {
        // Building alone, with nothing else asking.
        nimbra::ReplayCursor cursor(*opened.source, {});
        start = Clock::now();
        // BuildCheckpointsAhead is followed by a wait for the counts to match, so the building
        // continues after the call returns.
        cursor.BuildCheckpointsAhead();
        WaitForCheckpoints(cursor);
        std::printf("checkpoints: %zu, one every %zu frames, all built in %.2f s\n",
                    cursor.CheckpointsWanted(), cursor.CheckpointInterval(), MillisecondsSince(start) / 1000);
    }

    // This is a fresh cursor with nothing built yet, so the first seeks measure the cost while
    // checkpoints are still being made.
    nimbra::ReplayCursor cursor(*opened.source, {});
    cursor.BuildCheckpointsAhead();
    std::vector<double> whileBuilding;
    // The early seeks number 20, or fewer when --seeks is smaller.
    const std::size_t earlySeeks = std::min<std::size_t>(20, options.seeks);
    if (!TimeSeeks(cursor, options.frames, earlySeeks, random, whileBuilding)) return 1;
    const Spread early = SpreadOf(whileBuilding);
    std::printf("first %zu seeks while building: median %.2f ms, p99 %.2f ms, slowest %.2f ms\n", earlySeeks,
                early.median, early.p99, early.worst);

    WaitForCheckpoints(cursor);
    std::vector<double> built;
    if (!TimeSeeks(cursor, options.frames, options.seeks, random, built)) return 1;
    const Spread after = SpreadOf(built);
    std::printf(
        "%zu seeks after building: median %.2f ms (goal 50), p99 %.2f ms (goal 150), slowest %.2f ms\n",
        options.seeks, after.median, after.p99, after.worst);

    const long residentAfter = ResidentKilobytes();
    // Resident memory is converted from kB to MB by dividing by 1024. The checkpoint bytes are
    // converted from bytes by dividing by 1024².
    std::printf("memory: source + cursor add %.1f MB resident (goal 100 MB); checkpoints %.1f MB\n",
                static_cast<double>(residentAfter - residentBefore) / 1024,
                static_cast<double>(cursor.CheckpointBytes()) / (1024 * 1024));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ReadOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: replay_seek_bench [--frames N] [--seeks N] [--folder DIR]\n");
        return 2;
    }
    // mkdtemp replaces the trailing XXXXXX in place, so pattern must be a writable buffer and
    // afterwards holds the new folder's path.
    std::string pattern = (options.folder / "nimbra-replay-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "cannot make a folder in %s: %s\n", options.folder.c_str(),
                     std::strerror(errno));
        return 1;
    }
    const std::filesystem::path folder = pattern;
    // The exit codes are 0 on success, 1 on a failure, and 2 (above) for bad arguments.
    const int result = Run(options, folder / "hour.dat");
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing, so Run's result is still
    // returned.
    std::filesystem::remove_all(folder, ignored);
    return result;
}
