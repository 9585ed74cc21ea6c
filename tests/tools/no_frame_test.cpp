// Every reader of recordings, run as the user runs it, on files that hold no frame at all.
#include <gtest/gtest.h>

#include "link/frame_format.h"
#include "link/record_encoder.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"

namespace nimbra {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::RunProcess;

Bytes Text(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

TEST(NoFrameTest, EveryReaderOfRecordingsSaysSoAndFails) {
    testing::TempFolder folder;
    // The good recording is paired with each bad file in noise --touch and in compare, both ways
    // round. Each of those commands must then be refused because of the bad file alone, whichever
    // argument position it holds.
    const std::string good = (folder / "good.dat").string();
    testing::WriteBytes(
        good,
        EncodeFrame(
            RecordEncoder().Geometry(2, 2, 1).RawArrayBlock(std::vector<std::int32_t>{1, 2}, 2).Take()));
    // The three files are text that is not a recording, a zero-length file and a truncated frame.
    // Each must draw the same refusal from every command.
    const std::vector<std::pair<const char*, Bytes>> files = {
        {"passwd", Text("root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/usr/sbin:/usr/sbin/nologin\n")},
        {"empty.dat", {}},
        {"cut.dat", {0x01, 0x00, 0x09, 0xFF, 0xF6, 0x00}},  // a frame's start, cut off by the file's end
    };
    for (const auto& [name, content] : files) {
        const std::string file = (folder / name).string();
        testing::WriteBytes(file, content);
        // The CSV path is checked after every command, so export must refuse before it creates its
        // output file.
        const std::string csv = (folder / "out.csv").string();
        const std::vector<std::vector<std::string>> commands = {
            {"decode", file, "--stats"},      {"export", file, "--csv", csv}, {"noise", file},
            {"noise", good, "--touch", file}, {"compare", file, good},        {"compare", good, file},
        };
        for (const std::vector<std::string>& arguments : commands) {
            // The printed argument list labels each expectation, so a failure shows which command
            // broke.
            const std::string call = ::testing::PrintToString(arguments);
            const auto result = RunProcess(NIMBRA_CLI_PATH, arguments);
            EXPECT_EQ(result.exitCode, 2) << call;
            // The message names the subcommand and the bad file, so compare must point at the
            // right one of its two inputs.
            EXPECT_TRUE(result.err.ends_with("nimbra-cli " + arguments[0] + ": '" + file +
                                             "' holds no frame: is it a recording?\n"))
                << call << ": " << result.err;
            EXPECT_EQ(result.out, "") << call;
            EXPECT_FALSE(std::filesystem::exists(csv)) << call;
        }
    }
    const auto stats = RunProcess(NIMBRA_CLI_PATH, {"decode", (folder / "passwd").string(), "--stats"});
    // The 74 skipped bytes are the whole passwd text, 32 bytes on its first line and 42 on its
    // second. decode --stats still writes its counts to the error stream before the refusal that
    // ends it.
    EXPECT_TRUE(stats.err.starts_with("frames: 0\npayload bytes: 0\nnoise bytes skipped: 74\n"))
        << stats.err << "\nthe counts are still shown";
}

}  // namespace
}  // namespace nimbra
