// The program itself, started as a user starts it on the simulated device with every view open, and
// ended by the system while it runs.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Lists bare file names. A folder that cannot be opened gives an empty list rather than an
// exception, because the error-code overload is used and its error is ignored.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

// Matches a substring anywhere in a name, so ".tmp" matches "nimbra.ini.tmp" and also "a.tmpx".
bool AnyEntryContains(const fs::path& folder, const std::string& part) {
    for (const std::string& name : Entries(folder))
        if (name.find(part) != std::string::npos) return true;
    return false;
}

// The simulated device holds one end of its terminal itself; a run opens the other as its port.
int OpenTerminals(pid_t program) {
    // Reads each link in /proc/<pid>/fd, which is Linux only. A link that cannot be read leaves an
    // empty path, which is not counted.
    int terminals = 0;
    std::error_code ignored;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path("/proc") / std::to_string(program) / "fd", ignored)) {
        const fs::path target = fs::read_symlink(entry.path(), ignored);
        if (target.string().starts_with("/dev/pts/")) ++terminals;
    }
    return terminals;
}

// Gives each instance its signal's name in the test name; any other value falls back to its
// number, e.g. 10 becomes "signal10".
std::string SignalName(const ::testing::TestParamInfo<int>& info) {
    switch (info.param) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal" + std::to_string(info.param);
    }
}

// Parameterised by the signal number that ends the run.
class ProgramRunTest : public ::testing::TestWithParam<int> {};

TEST_P(ProgramRunTest, ASignalEndsARunningProgramAsItsCloseButtonWould) {
    testing::TempFolder folder;
    // Folders of the test's own, so that whatever the program leaves there is its own.
    const fs::path temporary = folder / "tmp";
    const fs::path runtime = folder / "runtime";
    const fs::path settings = folder / "config" / "nimbra.ini";
    fs::create_directory(temporary);
    fs::create_directory(runtime);
    // The XDG base directory rules require the runtime folder to have mode 0700, so it is given
    // exactly owner_all and nothing more.
    fs::permissions(runtime, fs::perms::owner_all);

    // Runs the program through env so that it starts in the test's folder (-C) with an environment
    // of its own: the offscreen Qt platform, this test's temporary and runtime folders, and its
    // own settings path, on the simulated port with a run started and all three views open.
    testing::RunningProcess program(
        "/usr/bin/env",
        {"-C", folder.Path().string(), "QT_QPA_PLATFORM=offscreen", "TMPDIR=" + temporary.string(),
         "XDG_RUNTIME_DIR=" + runtime.string(), "NIMBRA_INI=" + settings.string(), NIMBRA_PATH, "--port",
         "sim", "--run", "--view", "array,screen,data"});
    ASSERT_TRUE(program.Started());
    // The channel view writes its graph settings last as it opens.
    const bool running = testing::WaitUntil(
        [&] {
            // Both conditions must hold in the same check. By the comment on OpenTerminals, a
            // count of two or more means the run has opened its port next to the device's own
            // terminal.
            return testing::ReadText(settings).find("GraphLimit=") != std::string::npos &&
                   OpenTerminals(program.Pid()) >= 2;
        },
        60s);
    // On a timeout, the program's standard error is printed with the failure.
    ASSERT_TRUE(running) << program.Errors();
    // The chime file must exist before the signal, so that the empty folder checked afterwards
    // shows it was removed on the way out.
    ASSERT_TRUE(AnyEntryContains(temporary, "nimbra-chime-")) << "the countdown's chime waits in a file";

    program.Signal(GetParam());
    const testing::ProcessResult result = program.Wait();
    // An exit code of 0 means the signal ended the program like a close, not by the signal's
    // default termination.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string saved = testing::ReadText(settings);
    EXPECT_NE(saved.find("[NIMBRA]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("GraphLimit=100"), std::string::npos) << saved;
    // Nothing the program created under TMPDIR may survive the signal, the chime file included.
    EXPECT_EQ(Entries(temporary), std::vector<std::string>{});
    // Any ".tmp" name left next to the settings file would mean a save was cut off partway.
    EXPECT_FALSE(AnyEntryContains(settings.parent_path(), ".tmp")) << "a settings file half written";
}

// Runs the test once for each of the three signals; SignalName turns each into a readable test
// name.
INSTANTIATE_TEST_SUITE_P(EndingSignals, ProgramRunTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         SignalName);

// --quit-after ends the program by itself, as its close button would, after writing the views' paints and
// latencies when --latency-report asks for them.
TEST(ProgramQuitAfterTest, EndsByItselfAndWritesTheLatencyReportOrSaysWhyNot) {
    // One row per scenario. The expected exit code and error text are checked on every row, and
    // the report only when written is true.
    struct Case {
        std::string name;
        std::vector<std::string> arguments;  // "REPORT" stands for the report's path
        std::string report;                  // relative to the test's folder; empty for none
        int exitCode;
        std::string error;  // a part of standard error
        bool written;
    };
    const std::vector<std::string> run = {"--port", "sim", "--run", "--view", "array,data"};
    // Puts the shared port, run and view arguments before the case's own. The "alone" row skips
    // this, so it runs with only --quit-after 0.5.
    auto with = [&run](std::vector<std::string> more) {
        more.insert(more.begin(), run.begin(), run.end());
        return more;
    };
    const Case cases[] = {
        {"alone", {"--quit-after", "0.5"}, "", 0, "", false},
        {"with a report", with({"--quit-after", "2", "--latency-report", "REPORT"}), "latency.json", 0, "",
         true},
        {"a report that cannot be written", with({"--quit-after", "1", "--latency-report=REPORT"}),
         "missing/latency.json", 2, "nimbra: the latency report: cannot write", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder folder;
        // With an empty report this is just the folder, and it is never checked, because the
        // exists check is guarded by !c.report.empty().
        const fs::path report = folder / c.report;
        std::vector<std::string> command = {"-C",
                                            folder.Path().string(),
                                            "QT_QPA_PLATFORM=offscreen",
                                            "TMPDIR=" + folder.Path().string(),
                                            "NIMBRA_INI=" + (folder / "nimbra.ini").string(),
                                            NIMBRA_PATH};
        for (const std::string& argument : c.arguments) {
            // Replaces REPORT and everything after it with the absolute report path, keeping any
            // prefix, so "--latency-report=REPORT" becomes
            // "--latency-report=<folder>/missing/latency.json".
            const std::size_t at = argument.find("REPORT");
            command.push_back(at == std::string::npos ? argument : argument.substr(0, at) + report.string());
        }
        const testing::ProcessResult result = testing::RunProcess("/usr/bin/env", command);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
        // Also covers the unwritable case: the report must fail without leaving a partial ".tmp"
        // file in the folder.
        EXPECT_FALSE(AnyEntryContains(folder.Path(), ".tmp")) << "a report half written";
        // The "missing" folder is never created, so that case must not leave the report behind
        // either.
        if (!c.written) {
            if (!c.report.empty()) {
                EXPECT_FALSE(fs::exists(report));
            }
            continue;
        }
        const nlohmann::json written = nlohmann::json::parse(testing::ReadText(report));
        // The report's seconds must equal the 2 given to --quit-after in the only written case.
        EXPECT_EQ(written["seconds"], 2.0);
        std::vector<std::string> names;
        for (const nlohmann::json& view : written["views"]) {
            names.push_back(view["name"]);
            // The histogram's bucket counts must add up to latency_ms.count, so every latency
            // sample falls into exactly one bucket.
            std::uint64_t inBuckets = 0;
            for (const nlohmann::json& bucket : view["histogram"])
                inBuckets += bucket["count"].get<std::uint64_t>();
            EXPECT_EQ(inBuckets, view["latency_ms"]["count"]) << view.dump();
            // The rate is paints over the 2 s run, rounded to two decimals and compared exactly;
            // for example, 301 paints gives 150.5.
            EXPECT_EQ(view["paints_per_second"],
                      std::round(view["paints"].get<double>() / 2.0 * 100.0) / 100.0)
                << view.dump();
        }
        // The views in the main window's order; their graph windows only once they painted.
        ASSERT_GE(names.size(), 2u) << written.dump();
        // "data" comes before "array" even though --view lists array first, so the order follows
        // the main window, not the command line.
        EXPECT_EQ(names[0], "data");
        EXPECT_EQ(names[1], "array");
    }
}

}  // namespace
}  // namespace nimbra
