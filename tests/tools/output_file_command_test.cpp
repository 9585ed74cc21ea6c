// The commands that write a CSV or a heat map, run as the real nimbra-cli, against output targets that
// are not plain new files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"
#include "tests/tools/noise_test_recording.h"
#include "tests/tools/output_target.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;
using testing::ProcessResult;
using testing::RunningProcess;
using testing::RunProcess;

// Path of the nimbra-cli binary, given to the build as NIMBRA_CLI_PATH; every test runs it as a
// separate process.
constexpr const char* kCli = NIMBRA_CLI_PATH;

// Each command and option that writes a file, given the recording to read and the file to write.
struct Writer {
    const char* name;
    // A plain function pointer, so each entry below must be a lambda that captures nothing.
    std::vector<std::string> (*arguments)(const std::string& recording, const std::string& out);
};

// Built once, on the first call, and shared by all tests; each test loops over every entry, so a
// writer added here is tried against every kind of target.
const std::vector<Writer>& Writers() {
    static const std::vector<Writer> writers = {
        {"noise --csv",
         [](const std::string& r, const std::string& out) -> std::vector<std::string> {
             return {"noise", r, "--csv", out};
         }},
        {"noise --png",
         [](const std::string& r, const std::string& out) -> std::vector<std::string> {
             return {"noise", r, "--png", out};
         }},
        {"compare --csv",
         [](const std::string& r, const std::string& out) -> std::vector<std::string> {
             // The same recording is given twice, so the output depends on one file only.
             return {"compare", r, r, "--csv", out};
         }},
        {"compare --png",
         [](const std::string& r, const std::string& out) -> std::vector<std::string> {
             return {"compare", r, r, "--png", out};
         }},
        {"export --csv",
         [](const std::string& r, const std::string& out) -> std::vector<std::string> {
             return {"export", r, "--csv", out};
         }},
    };
    return writers;
}

class OutputFileCommandTest : public ::testing::Test {
  protected:
    // Runs after the members are built, so the recording is saved at its path in the temporary
    // folder before any test body starts.
    OutputFileCommandTest() { testing::SwingingRecording().Save(recording); }

    // What the command writes to a new file, to compare with what it wrote elsewhere.
    std::string Expected(const Writer& writer) {
        const std::string out = (folder / "expected.out").string();
        const ProcessResult result = RunProcess(kCli, writer.arguments(recording, out));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::string bytes = testing::ReadText(out);
        // Removed so that the entry counts checked later see only the recording.
        std::filesystem::remove(out);
        return bytes;
    }

    testing::TempFolder folder;
    // Declared after folder on purpose: its initializer uses folder, which is built first because
    // of the declaration order.
    std::string recording = (folder / "idle.dat").string();
};

TEST_F(OutputFileCommandTest, AFullDeviceIsReportedWithTheReasonAndStaysADevice) {
    const std::string device = testing::FullDevice(folder.Path());
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        // Checked on every pass, so a writer that replaced the device stops the loop before the
        // writers after it could run against a plain file.
        ASSERT_TRUE(testing::IsCharacterDevice(device));
        const ProcessResult result = RunProcess(kCli, writer.arguments(recording, device));
        EXPECT_TRUE(testing::IsCharacterDevice(device)) << device << " was replaced";
        EXPECT_EQ(result.exitCode, 2);
        // The message must carry the path given on the command line and the system's text for a
        // full device.
        EXPECT_NE(result.err.find("writing '" + device + "' failed: No space left on device"),
                  std::string::npos)
            << result.err;
    }
}

TEST_F(OutputFileCommandTest, WhatIsNotARegularFileIsWrittenToAsItIs) {
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        const std::string expected = Expected(writer);

        const std::filesystem::path fifo = folder / "fifo";
        {
            // The reading end is open before the CLI runs, so the CLI's own open for writing does
            // not block waiting for a reader.
            testing::ReadFifo reader(fifo);
            ASSERT_TRUE(reader.Opened());
            const ProcessResult result = RunProcess(kCli, writer.arguments(recording, fifo.string()));
            EXPECT_EQ(result.exitCode, 0) << result.err;
            // A heat map is binary: compare without printing it.
            EXPECT_TRUE(reader.Take() == expected) << "through a FIFO";
            // The command must have written into the FIFO and left it in place, not put a regular
            // file there.
            EXPECT_TRUE(testing::IsFifo(fifo));
        }
        // Removed so that the next writer can create a fresh FIFO and so that the entry count
        // below does not include it.
        std::filesystem::remove(fifo);

        // As /dev/stdout leads to the process's own standard output, here a pipe.
        const std::filesystem::path standardOutput = folder / "stdout";
        // /proc/self is resolved by whichever process opens it, so the CLI's open reaches its own
        // file descriptor 1, the output that RunProcess captures.
        std::filesystem::create_symlink("/proc/self/fd/1", standardOutput);
        const ProcessResult result = RunProcess(kCli, writer.arguments(recording, standardOutput.string()));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Searched for, not compared, because the command may print text of its own to standard
        // output as well.
        EXPECT_NE(result.out.find(expected), std::string::npos) << "to standard output";
        EXPECT_TRUE(std::filesystem::is_symlink(standardOutput));

        // Standard output redirected to a file: what the command printed there stays, followed or
        // preceded by what it wrote to /dev/stdout.
        const std::filesystem::path printed = folder / "printed";
        // The shell gets kCli as $0 and the arguments as "$@", and exec replaces the shell with
        // the CLI, whose standard output is now the file printed, truncated once by the shell.
        std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" > " + printed.string(), kCli};
        for (const std::string& argument : writer.arguments(recording, standardOutput.string()))
            shell.push_back(argument);
        EXPECT_EQ(RunProcess("/bin/sh", shell).exitCode, 0);
        const std::string printedBytes = testing::ReadText(printed);
        EXPECT_NE(printedBytes.find(expected), std::string::npos) << "to standard output in a file";
        const std::string report = (folder / "report.out").string();
        // What the command prints to standard output when it writes to a plain file, that is, the
        // text it adds besides the written file.
        const std::string alsoPrinted = RunProcess(kCli, writer.arguments(recording, report)).out;
        std::filesystem::remove(report);
        // For a 500-byte file and a 40-byte printout, printed must hold 540 bytes; an open that
        // truncated or wrote from offset 0 would leave fewer.
        EXPECT_EQ(printedBytes.size(), expected.size() + alsoPrinted.size())
            << "what the command printed was lost";
        std::filesystem::remove(printed);
        std::filesystem::remove(standardOutput);

        // Only the recording remains, so no writer left a temporary file or anything else in the
        // folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
    }
}

TEST_F(OutputFileCommandTest, AReplacedFileKeepsItsLinkAndPermissions) {
    std::filesystem::create_directory(folder / "kept");
    const std::filesystem::path target = folder / "kept" / "report";
    const std::filesystem::path link = folder / "report";
    // The relative link target is resolved from the link's own folder, so it points at
    // kept/report.
    std::filesystem::create_symlink("kept/report", link);
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        const std::string expected = Expected(writer);
        // Each writer starts from the same small old content with mode 0600, so both a change of
        // content and a change of mode show up.
        testing::WriteBytes(target, {'o', 'l', 'd'});
        ::chmod(target.c_str(), 0600);

        const ProcessResult result = RunProcess(kCli, writer.arguments(recording, link.string()));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_TRUE(testing::ReadText(target) == expected);
        // A new file made in its place would take its mode from the umask, so 0600 shows the old
        // file's mode was kept.
        EXPECT_EQ(testing::PermissionBits(target), 0600u);
        // Only the target is left in kept, so no temporary file was left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "kept"), {}), 1);
    }
}

// export reads its recording from a pipe that stays open, so it is certainly still writing when the
// signal comes, however fast the machine.
TEST_F(OutputFileCommandTest, AnExportEndedByASignalLeavesNoTemporaryFile) {
    testing::Recording chunk;
    for (int frame = 0; frame < 100; ++frame) chunk.Frame({frame, 201, 300, 400});
    // The chunk is read back once as bytes and then fed to the export repeatedly through its
    // standard input.
    chunk.Save(folder / "chunk.dat");
    const std::string bytes = testing::ReadText(folder / "chunk.dat");
    std::filesystem::create_directory(folder / "out");
    // The output gets a folder of its own, so an empty folder shows that neither the file nor any
    // temporary file is left.
    const std::filesystem::path out = folder / "out" / "export.csv";

    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signalNumber));
        // A shell's background job starts with Ctrl-C ignored; the user's export does not.
        const auto previous = std::signal(signalNumber, SIG_DFL);
        RunningProcess exportRun(kCli, {"export", "/dev/stdin", "--csv", out.string()});
        std::signal(signalNumber, previous);
        ASSERT_TRUE(exportRun.Started());
        // Each check feeds one more chunk until something appears in out, which means the export
        // has begun writing while its input is still open.
        const bool writing = testing::WaitUntil(
            [&] {
                if (!std::filesystem::is_empty(folder / "out")) return true;
                exportRun.WriteInput(bytes);
                return false;
            },
            30s);
        ASSERT_TRUE(writing) << exportRun.Errors();
        exportRun.Signal(signalNumber);
        // Death by the signal is reported as 128 plus its number, e.g. 130 for SIGINT, which is 2.
        EXPECT_EQ(exportRun.Wait().exitCode, 128 + signalNumber);
        // Neither a partial export.csv nor any temporary file may remain after the signal.
        EXPECT_TRUE(std::filesystem::is_empty(folder / "out"));
    }
}

}  // namespace
}  // namespace nimbra
