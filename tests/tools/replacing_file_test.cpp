/*
 * Tests how WriteWholeFile and ReplacingFile put new contents at a path, depending on what is
 * already there. A character device and a FIFO are written in place and keep their type. A
 * symbolic link stays a link while the file it leads to receives the bytes. A replaced file keeps
 * its permission bits, a new one follows the umask, and an unwritable folder is reported by name.
 * Forked children check that a signal mid-write leaves nothing behind and that the caller's own
 * signal handlers come back afterwards.
 */
#include "tools/noise/replacing_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/tools/output_target.h"

namespace nimbra {
namespace {

using noise::ReplacingFile;
using noise::WriteWholeFile;

// Sorted names of the entries directly in a folder, so tests can check that no temporary or extra
// file was left beside the target.
std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplacingFileTest, AFullDeviceIsWrittenDirectlyAndItsFailureGivesTheReason) {
    testing::TempFolder folder;
    // The check after the write proves the device was written in place rather than replaced by a
    // regular file, and the reason carries the system's error text for the failed write.
    const std::string device = testing::FullDevice(folder.Path());
    ASSERT_TRUE(testing::IsCharacterDevice(device)) << device;
    const std::optional<std::string> reason = WriteWholeFile(device, "row,column\n0,1\n");
    EXPECT_TRUE(testing::IsCharacterDevice(device)) << device << " was replaced";
    ASSERT_TRUE(reason.has_value());
    EXPECT_EQ(*reason, "writing '" + device + "' failed: No space left on device");
}

TEST(ReplacingFileTest, AFifoWithAReaderGetsTheBytesAndStaysAFifo) {
    testing::TempFolder folder;
    const std::filesystem::path fifo = folder / "report.csv";
    // The reader holds the FIFO open before the write, since opening a FIFO for writing without a
    // reader blocks or fails.
    testing::ReadFifo reader(fifo);
    ASSERT_TRUE(reader.Opened());
    EXPECT_EQ(WriteWholeFile(fifo, "row,column\n0,1\n"), std::nullopt);
    EXPECT_EQ(reader.Take(), "row,column\n0,1\n");
    EXPECT_TRUE(testing::IsFifo(fifo));
    // Only the FIFO itself is in the folder, so nothing temporary was left beside it.
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"report.csv"});
}

TEST(ReplacingFileTest, ALinkStaysALinkAndTheFileItLeadsToIsWritten) {
    struct Case {
        const char* name;
        bool targetExists;
    };
    // Both with the link's target present and absent: in the second case the write must create
    // kept/report.csv through the link instead of putting a regular file where the link was.
    for (const Case& c : {Case{"to an existing file", true}, Case{"to a file not made yet", false}}) {
        SCOPED_TRACE(c.name);
        testing::TempFolder folder;
        std::filesystem::create_directory(folder / "kept");
        if (c.targetExists) testing::WriteBytes(folder / "kept" / "report.csv", {'o', 'l', 'd'});
        // The link is relative, so it resolves against the folder that holds it.
        std::filesystem::create_symlink("kept/report.csv", folder / "report.csv");

        EXPECT_EQ(WriteWholeFile(folder / "report.csv", "new\n"), std::nullopt);
        EXPECT_TRUE(std::filesystem::is_symlink(folder / "report.csv"));
        EXPECT_EQ(testing::ReadText(folder / "kept" / "report.csv"), "new\n");
        EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"kept", "report.csv"}));
        EXPECT_EQ(Names(folder / "kept"), std::vector<std::string>{"report.csv"});
    }
}

TEST(ReplacingFileTest, AReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
    struct Case {
        const char* name;
        std::optional<mode_t> existing;
        mode_t umask;
        mode_t expected;
    };
    // An existing file's bits win over any umask, e.g. 0640 under umask 077 stays 0640, while a
    // new file matches a base of 0666 masked: 0666 & ~022 = 0644 and 0666 & ~077 = 0600.
    const std::vector<Case> cases = {
        {"private file", 0600, 022, 0600},
        {"group-readable file", 0640, 077, 0640},
        {"read-only file", 0444, 022, 0444},
        {"new file", std::nullopt, 022, 0644},
        {"new file, private umask", std::nullopt, 077, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder folder;
        const std::filesystem::path file = folder / "report.csv";
        if (c.existing) {
            testing::WriteBytes(file, {'o', 'l', 'd'});
            ::chmod(file.c_str(), *c.existing);
        }
        // umask returns the previous mask, restored right after the write so later cases and tests
        // run with the process's own mask.
        const mode_t umaskBefore = ::umask(c.umask);
        const std::optional<std::string> reason = WriteWholeFile(file, "new\n");
        ::umask(umaskBefore);
        EXPECT_EQ(reason, std::nullopt);
        EXPECT_EQ(testing::ReadText(file), "new\n");
        EXPECT_EQ(testing::PermissionBits(file), c.expected);
    }
}

// Runs the writer in a child process as an ordinary user (nobody when the test runs as root, where
// permission bits do not stop a write); what it reported, "(written)" when it succeeded.
std::string ReasonAsOrdinaryUser(const std::filesystem::path& file) {
    int result[2];
    if (::pipe(result) != 0) return "no pipe";
    // The child sends the reason through the pipe and leaves with _exit, so the forked copy runs
    // none of the parent's gtest or static destructors.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(result[0]);
        constexpr uid_t kNobody = 65534;
        // Groups are dropped before setgid and setuid, and the uid last, since once setuid
        // succeeds the process can no longer change its groups; any failure exits 1.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(1);
        const std::optional<std::string> reason = WriteWholeFile(file, "new\n");
        const std::string text = reason.value_or("(written)");
        const bool sent = ::write(result[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(result[1]);
    std::string text;
    char buffer[512];
    // Reads until end of file; this can only come because the parent closed its own write end
    // first and the child's end closes when it exits.
    for (ssize_t got; (got = ::read(result[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(result[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that was killed, or exited 1 after failing to drop rights or to send the text, gives
    // a fixed message that matches no expected reason.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed";
    return text;
}

TEST(ReplacingFileTest, AFolderThatCannotBeWrittenIsNamed) {
    testing::TempFolder folder;
    const std::filesystem::path readOnly = folder / "read-only";
    // Permissions are set so only the inner folder blocks the write: the outer folder 0755, the
    // file 0666, the inner folder 0555.
    std::filesystem::create_directory(readOnly);
    testing::WriteBytes(readOnly / "report.csv", {'o', 'l', 'd'});
    ::chmod(folder.Path().c_str(), 0755);
    ::chmod((readOnly / "report.csv").c_str(), 0666);
    ::chmod(readOnly.c_str(), 0555);

    // Both replacing the existing file and making a new one must be refused with the folder named,
    // and the existing file must stay unchanged.
    for (const char* name : {"report.csv", "new.csv"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReasonAsOrdinaryUser(readOnly / name),
                  "cannot write to folder '" + readOnly.string() + "': Permission denied");
    }
    EXPECT_EQ(testing::ReadText(readOnly / "report.csv"), "old");
    EXPECT_EQ(Names(readOnly), std::vector<std::string>{"report.csv"});
    ::chmod(readOnly.c_str(), 0755);
}

TEST(ReplacingFileTest, ASignalDuringTheWriteRemovesTheTemporaryFileUnlessIgnored) {
    struct Case {
        int signal;
        bool ignored;
    };
    // SIGHUP runs both with its default action and ignored: with the default the child dies by the
    // signal and the folder must be empty, neither a temporary file nor report.csv remaining;
    // ignored, the write carries on and commits.
    for (const Case& c :
         {Case{SIGINT, false}, Case{SIGTERM, false}, Case{SIGHUP, false}, Case{SIGHUP, true}}) {
        SCOPED_TRACE(std::string(::strsignal(c.signal)) + (c.ignored ? ", ignored" : ""));
        testing::TempFolder folder;
        const pid_t child = ::fork();
        if (child == 0) {
            // The disposition is set before Open, so the writer starts from it.
            std::signal(c.signal, c.ignored ? SIG_IGN : SIG_DFL);
            ReplacingFile file;
            if (!file.Open(folder / "report.csv") || !file.Write("half")) ::_exit(1);
            ::raise(c.signal);
            ::_exit(file.Write(" and the rest\n") && file.Commit() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (c.ignored) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"report.csv"});
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.signal);
            EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{});
        }
    }
}

// Counts signals that reach the test's own handler; atomic because the handler runs
// asynchronously.
std::atomic<int> commandSignals{0};

void CountSignal(int) {
    ++commandSignals;
}

TEST(ReplacingFileTest, AfterTheWriteACommandsOwnSignalHandlersAreBack) {
    testing::TempFolder folder;
    const auto handlerOf = [](int signalNumber) {
        struct sigaction action {};
        ::sigaction(signalNumber, nullptr, &action);
        return action.sa_handler;
    };
    // The test's handlers are installed first; while the file is open SIGINT must have a different
    // handler, and after the write both must be CountSignal again.
    const auto previousInt = std::signal(SIGINT, CountSignal);
    const auto previousTerm = std::signal(SIGTERM, CountSignal);
    {
        ReplacingFile file;
        ASSERT_TRUE(file.Open(folder / "report.csv"));
        EXPECT_NE(handlerOf(SIGINT), CountSignal);
        EXPECT_TRUE(file.Write("new\n") && file.Commit()) << file.Error();
    }
    // Checked after the block, so the ReplacingFile has been destroyed before the handlers are
    // compared.
    EXPECT_EQ(handlerOf(SIGINT), CountSignal);
    EXPECT_EQ(handlerOf(SIGTERM), CountSignal);
    ::raise(SIGINT);
    EXPECT_EQ(commandSignals, 1);
    // The handlers from before the test are put back for later tests.
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
}

}  // namespace
}  // namespace nimbra
