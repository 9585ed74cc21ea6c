// The program itself, started as a user starts it on the simulated device with every view open, and
// ended by the system while it runs.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

bool AnyEntryContains(const fs::path& folder, const std::string& part) {
    for (const std::string& name : Entries(folder))
        if (name.find(part) != std::string::npos) return true;
    return false;
}

// The simulated device holds one end of its terminal itself; a run opens the other as its port.
int OpenTerminals(pid_t program) {
    int terminals = 0;
    std::error_code ignored;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path("/proc") / std::to_string(program) / "fd", ignored)) {
        const fs::path target = fs::read_symlink(entry.path(), ignored);
        if (target.string().starts_with("/dev/pts/")) ++terminals;
    }
    return terminals;
}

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

class ProgramRunTest : public ::testing::TestWithParam<int> {};

TEST_P(ProgramRunTest, ASignalEndsARunningProgramAsItsCloseButtonWould) {
    testing::TempFolder folder;
    // Folders of the test's own, so that whatever the program leaves there is its own.
    const fs::path temporary = folder / "tmp";
    const fs::path runtime = folder / "runtime";
    const fs::path settings = folder / "config" / "nimbra.ini";
    fs::create_directory(temporary);
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);

    testing::RunningProcess program(
        "/usr/bin/env",
        {"-C", folder.Path().string(), "QT_QPA_PLATFORM=offscreen", "TMPDIR=" + temporary.string(),
         "XDG_RUNTIME_DIR=" + runtime.string(), "NIMBRA_INI=" + settings.string(), NIMBRA_PATH, "--port",
         "sim", "--run", "--view", "array,screen,data"});
    ASSERT_TRUE(program.Started());
    // The channel view writes its graph settings last as it opens.
    const bool running = testing::WaitUntil(
        [&] {
            return testing::ReadText(settings).find("GraphLimit=") != std::string::npos &&
                   OpenTerminals(program.Pid()) >= 2;
        },
        60s);
    ASSERT_TRUE(running) << program.Errors();
    ASSERT_TRUE(AnyEntryContains(temporary, "nimbra-chime-")) << "the countdown's chime waits in a file";

    program.Signal(GetParam());
    const testing::ProcessResult result = program.Wait();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string saved = testing::ReadText(settings);
    EXPECT_NE(saved.find("[NIMBRA]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("GraphLimit=100"), std::string::npos) << saved;
    EXPECT_EQ(Entries(temporary), std::vector<std::string>{});
    EXPECT_FALSE(AnyEntryContains(settings.parent_path(), ".tmp")) << "a settings file half written";
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, ProgramRunTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         SignalName);

}  // namespace
}  // namespace nimbra
