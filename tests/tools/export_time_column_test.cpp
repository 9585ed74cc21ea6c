// nimbra-cli export's time column, taken from the time index beside the recording.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "link/recording_index.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/noise_test_recording.h"
#include "tools/noise/export_command.h"

namespace nimbra {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::CommandResult;
using testing::Recording;
using testing::RunCommand;

// Builds an index file from whole entries, so a case can give any offset and time, including ones
// that match no frame.
Bytes IndexOf(const std::vector<RecordingIndexEntry>& entries) {
    const auto header = EncodeRecordingIndexHeader();
    Bytes bytes(header.begin(), header.end());
    for (const RecordingIndexEntry& entry : entries) {
        const auto encoded = EncodeRecordingIndexEntry(entry);
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    }
    return bytes;
}

// The CSV with a first column: the header's name, then each row's value in turn.
std::string WithFirstColumn(const std::string& csv, const std::string& name,
                            const std::vector<std::string>& values) {
    // Each value is paired with the next data line, and lines after the last value are dropped, so
    // values needs one entry per row. For example, "frame,a\n1,x\n" with name time_us and value
    // "0" gives "time_us,frame,a\n0,1,x\n".
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    std::string result = name + ',' + line + '\n';
    for (const std::string& value : values) {
        std::getline(lines, line);
        result += value + ',' + line + '\n';
    }
    return result;
}

TEST(ExportTimeColumnTest, TheTimeColumnComesFromAMatchingIndexOnly) {
    testing::TempFolder folder;
    // Frames 1, 3 and 4 carry samples or a touch report and make rows; frame 2 is a message.
    Recording recording;
    recording.Frame({1, -2, 3, 4}).Message("skipped").Touch({{10, 20, 30}}).Frame({5, 6}, 2, 1);
    recording.Save(folder / "run.dat");
    // FrameStarts gives one offset per frame, the message frame among them. Pairing them with
    // times gives an index that matches all four frames.
    const std::vector<std::uint64_t>& starts = recording.FrameStarts();
    const std::vector<std::uint64_t> times = {0, 9'990, 20'001, 1'000'000'000'123};
    std::vector<RecordingIndexEntry> matching;
    for (std::size_t i = 0; i < starts.size(); ++i) matching.push_back({starts[i], times[i]});

    const std::string csv = (folder / "run.csv").string();
    const CommandResult plain = RunCommand(cli::RunExport, {(folder / "run.dat").string(), "--csv", csv});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const std::string withoutTimes = testing::ReadText(csv);
    ASSERT_EQ(withoutTimes.rfind("frame,", 0), 0u) << withoutTimes;
    // Only frames 1, 3 and 4 make rows, so their times 0, 20'001 and 1'000'000'000'123 are used.
    // The message frame's 9'990 is dropped.
    const std::string withTimes = WithFirstColumn(withoutTimes, "time_us", {"0", "20001", "1000000000123"});

    std::vector<RecordingIndexEntry> backwards = matching;
    // Entry 2 is the third frame. Setting its time to 5, below the 9'990 before it, makes the
    // warning name frame 3.
    backwards[2].microseconds = 5;
    struct Case {
        const char* name;
        std::optional<Bytes> index;  // none: no index beside the recording
        std::string csv;
        std::string warning;  // the standard error's whole text
    };
    const std::string noColumn = "; the CSV has no time column\n";
    // Every index that does not match the recording still gives exit code 0 and the CSV with no
    // time column, together with a warning. The extra entry in the too-many case has a larger
    // offset and time, so only the count is wrong.
    const std::vector<Case> cases = {
        {"a matching index", IndexOf(matching), withTimes, ""},
        {"no index", std::nullopt, withoutTimes, ""},
        {"an index of the first three frames (the recording program was killed)",
         IndexOf({matching.begin(), matching.end() - 1}), withoutTimes,
         "nimbra-cli export: warning: run.dat.idx gives the times of 3 frames, but run.dat holds 4" +
             noColumn},
        {"an index with one entry too many",
         IndexOf({matching[0], matching[1], matching[2], matching[3], {starts[3] + 1, times[3] + 1}}),
         withoutTimes,
         "nimbra-cli export: warning: run.dat.idx gives the times of 5 frames, but run.dat holds 4" +
             noColumn},
        {"an index whose time goes backwards", IndexOf(backwards), withoutTimes,
         "nimbra-cli export: warning: run.dat.idx: the time goes backwards at frame 3" + noColumn},
        {"a file that is no index", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'n', 'd', 'e', 'x', '!'},
         withoutTimes,
         "nimbra-cli export: warning: run.dat.idx is not a time index of a recording" + noColumn},
        {"an empty index", Bytes{}, withoutTimes,
         "nimbra-cli export: warning: run.dat.idx is not a time index of a recording" + noColumn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index left by the previous case is removed first, so the "no index" case really has
        // none.
        std::filesystem::remove(folder / "run.dat.idx");
        if (c.index) testing::WriteBytes(folder / "run.dat.idx", *c.index);
        const CommandResult result =
            RunCommand(cli::RunExport, {(folder / "run.dat").string(), "--csv", csv});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(testing::ReadText(csv), c.csv);
        // Any warning comes before the summary line, and with a matching index standard error
        // holds the summary alone.
        EXPECT_EQ(result.err, c.warning + "3 frames written to " + csv + "\n");
    }
}

}  // namespace
}  // namespace nimbra
