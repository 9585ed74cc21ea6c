/*
 * Runs the nimbra-cli binary's decode command on packet files built from encoded frames and
 * written into a temporary folder, then checks its exit code, standard output and standard error.
 * The cases cover the console lines for each frame, the damage counts from --stats and that they
 * go to standard error, refusals of bad arguments or input, the --json lines joined with a
 * recording index's times, and the help text. The Decode helper rewrites run.dat on each call, so
 * one test can decode several contents in turn.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "link/frame_format.h"
#include "link/record_encoder.h"
#include "link/recording_index.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"

namespace nimbra {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::RunProcess;

// Concatenates encoded frames or raw bytes onto the file being built.
void Append(Bytes& file, const Bytes& bytes) {
    file.insert(file.end(), bytes.begin(), bytes.end());
}

class DecodeCommandTest : public ::testing::Test {
  protected:
    // options is taken by value so "decode" and the file path can be put in front of the caller's
    // options.
    testing::ProcessResult Decode(const Bytes& content, std::vector<std::string> options = {}) {
        testing::WriteBytes(folder / "run.dat", content);
        options.insert(options.begin(), {"decode", (folder / "run.dat").string()});
        return RunProcess(NIMBRA_CLI_PATH, options);
    }

    testing::TempFolder folder;
};

TEST_F(DecodeCommandTest, PrintsTheDecodersConsoleLinesForEveryFrame) {
    Bytes file;
    Append(file, EncodeFrame(RecordEncoder().Message("hello 100%").ScreenSize(2, 800, 480).Take()));
    Append(file,
           EncodeFrame(RecordEncoder().TouchReport(std::vector<TouchPoint>{{10, 20, 0}}, false).Take()));
    Append(file, EncodeFrame(Bytes{}));
    Append(file,
           EncodeFrame(RecordEncoder().Geometry(2, 3, 1).RawArrayBlock(std::vector<int>{1, 2, 3}, 2).Take()));
    const auto result = Decode(file);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Per this expectation, the first frame's message repeats under each later config line, the
    // empty frame still prints an empty config line, and the frame with only geometry and samples
    // prints nothing; "100%" checks that the percent sign comes out unchanged.
    EXPECT_EQ(result.out,
              "config > [800,480](2);\nmessage> hello 100%\n"
              "config > (10,20),\nmessage> hello 100%\n"
              "config > \nmessage> hello 100%\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(DecodeCommandTest, StatsCountFramesNoiseAndDamage) {
    Bytes file = {0x55, 0x66};
    const Bytes good = EncodeFrame(RecordEncoder().ScreenSize(1, 2, 3).Take());
    Append(file, good);
    // Built by appending the damaged trailer: GCC 12 at -O3 misreports writes into a copied vector.
    Bytes badChecksum(good.begin(), good.end() - 2);
    // Flipping the lowest bit of the byte before last must count as one bad checksum.
    badChecksum.push_back(good[good.size() - 2] ^ 1);
    badChecksum.push_back(good.back());
    Append(file, badChecksum);
    // Replacing the last byte with 0x00 must count as one bad end byte.
    Bytes badEnd(good.begin(), good.end() - 1);
    badEnd.push_back(0x00);
    Append(file, badEnd);
    Append(file, {0x01, 0x07, 0xF9, 0xF8, 0x06});  // declares 2041 bytes
    Append(file, {0x01, 0x00, 0x09, 0xFF, 0xF6, 0x00});
    // --quiet keeps the console lines off standard output, leaving only the counts on standard
    // error.
    const auto result = Decode(file, {"--stats", "--quiet"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "frames: 3\npayload bytes: 24\nnoise bytes skipped: 6\nbad checksum: 1\nbad end byte: 1\n"
              "oversize lengths skipped: 1\ntruncated frames: 1\n");
}

// The counts are about the data, not part of it: a pipeline reading the lines never sees them.
TEST_F(DecodeCommandTest, StatsGoToStandardErrorBesideTheLines) {
    const auto result = Decode(EncodeFrame(RecordEncoder().ScreenSize(1, 2, 3).Take()), {"--stats"});
    EXPECT_EQ(result.out, "config > [2,3](1);\n");
    // Checking for "p" after the frame count shows that the payload line follows on standard
    // error.
    EXPECT_TRUE(result.err.starts_with("frames: 1\np")) << result.err;
}

TEST_F(DecodeCommandTest, UnusableInputIsRefusedWithAReason) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        const char* errorText;
    };
    const std::string missing = (folder / "missing.dat").string();
    const std::vector<Case> cases = {
        {"missing file", {"decode", missing}, 2, "cannot open"},
        {"a folder", {"decode", folder.Path().string()}, 2, "cannot open"},
        {"no file", {"decode"}, 2, "no packet file"},
        {"unknown option", {"decode", missing, "--fast"}, 2, "unexpected argument '--fast'"},
        {"two files", {"decode", missing, missing}, 2, "unexpected argument"},
        {"unknown command", {"encode"}, 2, "unknown command 'encode'"},
    };
    for (const Case& c : cases) {
        const auto result = RunProcess(NIMBRA_CLI_PATH, c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
        EXPECT_NE(result.err.find(c.errorText), std::string::npos) << c.name << ": " << result.err;
        // Each refusal is a single line on standard error.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
    }
}

// Frames of known values with a time index beside them: each frame that carried samples or touches is a
// line, with the index's time; a message, an empty frame and the opening geometry make none.
TEST_F(DecodeCommandTest, JsonWritesALineOfValuesForEveryFrameWithSamplesOrTouches) {
    const std::vector<Bytes> frames = {
        EncodeFrame(RecordEncoder().Message("NIMBRA").Geometry(2, 3, 2).Take()),
        EncodeFrame(RecordEncoder()
                        .RawArrayBlock(std::vector<std::int32_t>{100, -200, 300, 400, 500, 32767}, 2)
                        .TouchReport(std::vector<TouchPoint>{{1200, 800, 0}}, false)
                        .Take()),
        EncodeFrame(Bytes{}),
        EncodeFrame(RecordEncoder().TouchReport({}, false).Take()),
    };
    Bytes file;
    auto index = EncodeRecordingIndexHeader();
    Bytes indexBytes(index.begin(), index.end());
    // Times in microseconds, one per frame, stored in the index against each frame's byte offset
    // in the file.
    const std::uint64_t times[] = {0, 23'000, 46'000, 69'001};
    for (std::size_t n = 0; n < frames.size(); ++n) {
        // file.size() before the append is the offset where this frame begins.
        const auto entry = EncodeRecordingIndexEntry({file.size(), times[n]});
        indexBytes.insert(indexBytes.end(), entry.begin(), entry.end());
        Append(file, frames[n]);
    }
    // The index goes beside the recording under the same name with ".idx" added, before Decode
    // writes run.dat.
    testing::WriteBytes(folder / "run.dat.idx", indexBytes);
    const auto result = Decode(file, {"--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");

    std::vector<nlohmann::json> lines;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);) lines.push_back(nlohmann::json::parse(line));
    // Only the second and fourth frames carry samples or touches, so two lines are expected, with
    // seq counting frames from 1.
    ASSERT_EQ(lines.size(), 2u) << result.out;
    const nlohmann::json geometry = {{"sample_width", 2},  {"columns", 3},    {"rows", 2},
                                     {"column_offset", 0}, {"row_offset", 0}, {"window_columns", 3},
                                     {"window_rows", 2}};
    // The six samples fill 2 rows of 3 columns as the opening geometry set them, with a negative
    // value and 32767 kept as given.
    nlohmann::json first = {{"seq", 2},
                            {"time_us", 23'000},
                            {"cells", {{100, -200, 300}, {400, 500, 32767}}},
                            {"touches", {{{"id", 0}, {"x", 1200}, {"y", 800}, {"z", 0}}}}};
    // The geometry set by the first frame is repeated in the line of a later frame.
    first.update(geometry);
    EXPECT_EQ(lines[0], first);
    EXPECT_EQ(lines[1]["seq"], 4);
    EXPECT_EQ(lines[1]["time_us"], 69'001);
    // A frame with touches but no samples has null cells, and its empty touch report gives an
    // empty array.
    EXPECT_EQ(lines[1]["cells"], nullptr);
    EXPECT_EQ(lines[1]["touches"], nlohmann::json::array());

    // export --format ndjson writes the same lines.
    const auto exported = RunProcess(
        NIMBRA_CLI_PATH, {"export", (folder / "run.dat").string(), "--format", "ndjson", "--out", "-"});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out, result.out);
}

TEST_F(DecodeCommandTest, HelpExplainsTheCommand) {
    const auto result = RunProcess(NIMBRA_CLI_PATH, {"decode", "--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find("Usage: nimbra-cli decode FILE.dat"), std::string::npos);
    EXPECT_NE(result.out.find("--stats"), std::string::npos);
}

}  // namespace
}  // namespace nimbra
