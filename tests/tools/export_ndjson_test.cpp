// nimbra-cli export --format ndjson: a recording of known values read back with the JSON library.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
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
using Json = nlohmann::json;
using testing::CommandResult;
using testing::Recording;
using testing::RunCommand;

// Builds the bytes of a time index file: the encoded header, then one encoded entry per frame that
// pairs starts[n] with times[n]. times must hold at least as many values as starts, because it is
// read at each n of starts.
Bytes IndexOf(const std::vector<std::uint64_t>& starts, const std::vector<std::uint64_t>& times) {
    const auto header = EncodeRecordingIndexHeader();
    Bytes bytes(header.begin(), header.end());
    for (std::size_t n = 0; n < starts.size(); ++n) {
        const auto entry = EncodeRecordingIndexEntry({starts[n], times[n]});
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    return bytes;
}

// Each line of the text is parsed as one JSON document. A final newline adds no empty line,
// because getline stops at the end of the text, and Json::parse throws on any line that is not
// JSON.
std::vector<Json> ParsedLines(const std::string& text) {
    std::vector<Json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    return lines;
}

// The geometry of the test recording's window: 2 × 2 (or as given) at column 1, row 0 of a 4 × 3 array.
Json WindowLine(std::uint64_t seq, const Json& time, int columns, int rows, const Json& cells) {
    // The time is taken as Json so that a case can pass a number or null. "touches" is always null
    // here, so callers that expect touches overwrite it.
    return {{"seq", seq},          {"time_us", time},    {"sample_width", 2}, {"columns", 4},
            {"rows", 3},           {"column_offset", 1}, {"row_offset", 0},   {"window_columns", columns},
            {"window_rows", rows}, {"cells", cells},     {"touches", nullptr}};
}

class ExportNdjsonTest : public ::testing::Test {
  protected:
    // The recording must be saved before any test runs export, since Export always names run.dat.
    // Frame({5, 6}, 2, 1) gives a window 2 columns wide and 1 row high, which matches the last
    // line in Expected.
    void SetUp() override {
        // Frames 1, 3 and 4 carry samples or a touch report and make lines; frame 2 is a message.
        recording.Frame({1, -2, 3, 4})
            .Message("skipped")
            .Touch({{10, 20, 30}, {-1, 0, 7}})
            .Frame({5, 6}, 2, 1);
        recording.Save(folder / "run.dat");
    }
    // The recording path always comes first and the options follow, so every test passes only
    // options.
    CommandResult Export(const std::vector<std::string>& options) {
        std::vector<std::string> arguments = {(folder / "run.dat").string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCommand(cli::RunExport, arguments);
    }
    // The touch frame carries no samples, so every geometry key and "cells" are null and only
    // "touches" is filled, with ids 0 and 1 in report order. The seq values 1, 3 and 4 are frame
    // numbers: the message frame 2 leaves a gap, and the frames are not renumbered.
    std::vector<Json> Expected(const Json& time1, const Json& time3, const Json& time4) const {
        Json touchLine = WindowLine(3, time3, 2, 2, nullptr);
        for (const char* key : {"sample_width", "columns", "rows", "column_offset", "row_offset",
                                "window_columns", "window_rows"})
            touchLine[key] = nullptr;
        touchLine["touches"] = {{{"id", 0}, {"x", 10}, {"y", 20}, {"z", 30}},
                                {{"id", 1}, {"x", -1}, {"y", 0}, {"z", 7}}};
        return {WindowLine(1, time1, 2, 2, {{1, -2}, {3, 4}}), touchLine,
                WindowLine(4, time4, 2, 1, {{5, 6}})};
    }

    testing::TempFolder folder;
    Recording recording;
};

TEST_F(ExportNdjsonTest, EveryFrameWithSamplesOrTouchesIsALineWithItsTimeFromTheIndex) {
    // The index gives a time for all four frames, the message frame among them. Its 9'990 appears
    // in no line, and 1'000'000'000'123 needs more than 32 bits, so a narrower time would show up
    // as a mismatch.
    testing::WriteBytes(folder / "run.dat.idx",
                        IndexOf(recording.FrameStarts(), {0, 9'990, 20'001, 1'000'000'000'123}));
    const std::string out = (folder / "run.ndjson").string();
    const CommandResult result = Export({"--format", "ndjson", "--out", out});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The count is of lines written, 3, not of the 4 frames in the recording.
    EXPECT_EQ(result.err, "3 frames written to " + out + "\n");
    EXPECT_EQ(ParsedLines(testing::ReadText(out)), Expected(0, 20'001, 1'000'000'000'123));
}

TEST_F(ExportNdjsonTest, WithoutAMatchingIndexEveryTimeIsNull) {
    struct Case {
        const char* name;
        std::optional<Bytes> index;
        std::string err;
    };
    // An index with fewer entries than frames is rejected as a whole, not applied to the first two
    // frames, so both cases expect null for every time.
    const std::vector<Case> cases = {
        {"no index", std::nullopt, ""},
        {"an index of two frames of four", IndexOf({0, 1}, {0, 5}),
         "nimbra-cli export: warning: run.dat.idx gives the times of 2 frames, but run.dat holds 4; every "
         "time_us is null\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no index. remove on a missing file returns false and does not
        // throw.
        std::filesystem::remove(folder / "run.dat.idx");
        if (c.index) testing::WriteBytes(folder / "run.dat.idx", *c.index);
        // "--out -" writes the lines to standard output, which is why the summary names standard
        // output instead of a path.
        const CommandResult result = Export({"--format", "ndjson", "--out", "-"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(ParsedLines(result.out), Expected(nullptr, nullptr, nullptr));
        EXPECT_EQ(result.err, c.err + "3 frames written to standard output\n");
    }
}

TEST_F(ExportNdjsonTest, TheOutputAndItsFormatMustAgree) {
    const std::string out = (folder / "out").string();
    struct Case {
        std::vector<std::string> options;
        std::string mistake;
    };
    // Each mistake is refused with exit code 2 before anything is written. The expected text is
    // searched for inside standard error, not compared whole.
    const std::vector<Case> cases = {
        {{"--format", "ndjson", "--csv", out}, "--csv writes CSV: give --out OUT with --format ndjson"},
        {{"--csv", out, "--out", out}, "--csv and --out both name the output: give one"},
        {{"--format", "ndjson"}, "--csv OUT is needed, or --out OUT with --format csv|ndjson"},
        {{"--format", "xml", "--out", out}, "--format is csv or ndjson, not 'xml'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mistake);
        const CommandResult result = Export(c.options);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.mistake), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        // The output path must not exist afterwards, which proves that the option check ran before
        // any file was created.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// The second and third runs both write b.csv. The comparison therefore checks the file from
// "--format csv --out", after the "--out"-only run has already succeeded.
TEST_F(ExportNdjsonTest, OutWithoutAFormatWritesTheCsvThatCsvWrites) {
    const std::string viaCsv = (folder / "a.csv").string();
    const std::string viaOut = (folder / "b.csv").string();
    ASSERT_EQ(Export({"--csv", viaCsv}).exitCode, 0);
    ASSERT_EQ(Export({"--out", viaOut}).exitCode, 0);
    ASSERT_EQ(Export({"--format", "csv", "--out", viaOut}).exitCode, 0);
    EXPECT_EQ(testing::ReadText(viaOut), testing::ReadText(viaCsv));
    // rfind(..., 0) == 0 tests that the text starts with "frame,", the CSV header without a time
    // column.
    EXPECT_EQ(testing::ReadText(viaCsv).rfind("frame,", 0), 0u);
}

}  // namespace
}  // namespace nimbra
