// Several programs share one settings file: two instances of the program, or the program and the
// command-line tool. These tests run the writers as real child processes, since threads of one process
// are already kept apart by the process's own lock and would hide what happens between processes.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "settings/ini_document.h"
#include "settings/settings_file.h"
#include "settings/settings_location.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace nimbra {
namespace {

namespace fs = std::filesystem;

using testing::ReadText;

std::string KeyOf(int writer, int key) {
    return "w" + std::to_string(writer) + "k" + std::to_string(key);
}

std::vector<std::string> TemporaryFilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp.") != std::string::npos) names.push_back(name);
    }
    return names;
}

// Children wait at the gate until it opens, so that they all start writing at the same moment.
class StartGate {
  public:
    StartGate() { EXPECT_EQ(::pipe(fds_), 0); }
    ~StartGate() {
        for (int fd : fds_) {
            if (fd >= 0) ::close(fd);
        }
    }
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    // In the child: returns when the parent opens the gate.
    void Pass() {
        ::close(fds_[1]);
        char byte;
        while (::read(fds_[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    void Open() {
        ::close(fds_[1]);
        fds_[1] = -1;
    }

  private:
    int fds_[2] = {-1, -1};
};

// Runs the job in a child process; the child's exit code says whether the job succeeded. The child
// leaves with _exit so that it never runs the test framework's or the parent's clean-up.
pid_t StartChild(const std::function<bool()>& job) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(job() ? 0 : 1);
    return pid;
}

// The exit code; -1 when the child did not exit on its own.
int WaitForChild(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(SettingsFileProcesses, ConcurrentWritersKeepEveryKeyWithItsLastValue) {
    constexpr int kWriters = 3;
    constexpr int kKeysPerWriter = 50;
    constexpr int kRounds = 4;
    const testing::TempFolder folder;
    const fs::path path = folder / "nimbra.ini";

    StartGate gate;
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        children.push_back(StartChild([&, writer] {
            gate.Pass();
            SettingsFile settings(path);
            bool allReportedStored = true;
            for (int round = 0; round < kRounds; ++round) {
                for (int key = 0; key < kKeysPerWriter; ++key) {
                    allReportedStored =
                        settings.WriteInt(kNimbraSection, KeyOf(writer, key), round) && allReportedStored;
                }
            }
            return allReportedStored;
        }));
        ASSERT_GT(children.back(), 0);
    }
    gate.Open();
    for (pid_t child : children) EXPECT_EQ(WaitForChild(child), 0) << "a write reported a failure";

    const IniDocument onDisk = IniDocument::Parse(ReadText(path));
    int kept = 0;
    for (int writer = 0; writer < kWriters; ++writer) {
        for (int key = 0; key < kKeysPerWriter; ++key) {
            if (onDisk.Find(kNimbraSection, KeyOf(writer, key)) == std::to_string(kRounds - 1)) ++kept;
        }
    }
    EXPECT_EQ(kept, kWriters * kKeysPerWriter);
    EXPECT_EQ(TemporaryFilesIn(folder.Path()), std::vector<std::string>{});
}

// A writer killed between creating its temporary file and renaming it leaves the file behind; the next
// write anyone makes clears it away, and the settings file itself is always whole.
TEST(SettingsFileProcesses, TemporaryFilesOfKilledWritersAreGoneAfterTheNextWrite) {
    constexpr int kKills = 25;
    const testing::TempFolder folder;
    const fs::path path = folder / "nimbra.ini";
    ASSERT_TRUE(SettingsFile(path).WriteInt(kNimbraSection, "Kept", 1));

    for (int kill = 0; kill < kKills; ++kill) {
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        const pid_t child = StartChild([&] {
            SettingsFile settings(path);
            for (int i = 0;; ++i) settings.WriteInt(kNimbraSection, "k" + std::to_string(i % 20), i);
            return true;
        });
        ASSERT_GT(child, 0);
        // Once the file has been replaced, the child is somewhere in its next write.
        const bool replaced = testing::WaitUntil([&] {
            struct stat now {};
            return ::stat(path.c_str(), &now) == 0 && now.st_ino != before.st_ino;
        });
        ::kill(child, SIGKILL);
        EXPECT_EQ(WaitForChild(child), -1);
        ASSERT_TRUE(replaced);
    }

    SettingsFile settings(path);
    ASSERT_TRUE(settings.WriteInt(kNimbraSection, "AfterTheKills", 1));
    EXPECT_EQ(TemporaryFilesIn(folder.Path()), std::vector<std::string>{});
    EXPECT_EQ(IniDocument::Parse(ReadText(path)).Find(kNimbraSection, "Kept"), "1");
}

}  // namespace
}  // namespace nimbra
