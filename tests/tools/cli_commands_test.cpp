// compare and export run as the user runs them, through nimbra-cli's own command choice and its
// standard output, error and exit code: each must give exactly what the command gives when called
// in-process, where its tests check the figures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/noise_test_recording.h"
#include "tools/noise/compare_command.h"
#include "tools/noise/export_command.h"

namespace nimbra {
namespace {

using testing::CommandResult;
using testing::ProcessResult;
using testing::Recording;
using testing::RunCommand;
using testing::RunProcess;

TEST(CliCommandsTest, CompareAndExportGiveThroughTheProgramWhatTheyGiveInProcess) {
    testing::TempFolder folder;
    const std::string before = (folder / "before.dat").string();
    const std::string after = (folder / "after.dat").string();
    testing::SwingingRecording().Save(before);
    Recording().Frame({102, 203, 301, 400}).Frame({98, 197, 299, 400}).Save(after);
    struct Case {
        const char* name;
        int (*command)(std::span<const std::string_view>);
        std::vector<std::string> arguments;  // as given to nimbra-cli
        const char* output;                  // the file the command writes ("@" above), if any
    };
    const std::vector<Case> cases = {
        {"compare", cli::RunCompare, {"compare", before, after}, nullptr},
        {"compare --csv", cli::RunCompare, {"compare", before, after, "--csv", "@"}, "nodes.csv"},
        {"compare --png", cli::RunCompare, {"compare", before, after, "--png", "@"}, "nodes.png"},
        {"export --csv", cli::RunExport, {"export", before, "--csv", "@"}, "frames.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ways write the same file, one after the other: the commands name it in what they print.
        const std::string output = (folder / (c.output ? c.output : "unused")).string();
        std::vector<std::string> arguments = c.arguments;
        for (std::string& argument : arguments)
            if (argument == "@") argument = output;
        const CommandResult expected =
            RunCommand(c.command, std::vector<std::string>(arguments.begin() + 1, arguments.end()));
        ASSERT_EQ(expected.exitCode, 0) << expected.err;
        const std::string expectedFile = testing::ReadText(output);
        std::filesystem::remove(output);

        const ProcessResult result = RunProcess(NIMBRA_CLI_PATH, arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, expected.out);
        EXPECT_EQ(result.err, expected.err);
        if (c.output) {
            const std::string written = testing::ReadText(output);
            EXPECT_FALSE(written.empty());
            // A heat map is binary: compared without printing it.
            EXPECT_TRUE(written == expectedFile) << "the file differs";
        }
    }
}

}  // namespace
}  // namespace nimbra
