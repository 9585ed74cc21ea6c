#include "settings/settings_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/ini_document.h"
#include "settings/settings_location.h"
#include "tests/settings/unprivileged_child.h"
#include "tests/support/temp_folder.h"

namespace nimbra {
namespace {

namespace fs = std::filesystem;

using testing::ReadText;
using testing::RunUnprivileged;
using testing::TempFolder;

// Rewrites the file in place, as an editor that keeps the inode does.
void WriteInPlace(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

fs::file_time_type HourAgo() {
    return fs::file_time_type::clock::now() - std::chrono::hours(1);
}

class SettingsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "nimbra-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        path_ = folder_ / "quorba" / "nimbra.ini";
    }
    void TearDown() override { fs::remove_all(folder_); }

    void WriteFile(const std::string& text) {
        fs::create_directories(path_.parent_path());
        WriteInPlace(path_, text);
    }

    fs::path folder_;
    fs::path path_;
};

TEST_F(SettingsFileTest, MissingFileReadsDefaultsAndCreatesNothing) {
    const SettingsFile settings(path_);
    EXPECT_EQ(settings.GetInt(kNimbraSection, "ColorRange", 400), 400);
    EXPECT_EQ(settings.GetString(kNimbraSection, "ch07", "ch07", 256), "ch07");
    EXPECT_FALSE(fs::exists(path_.parent_path()));
}

TEST_F(SettingsFileTest, FirstWriteCreatesFolderAndFile) {
    SettingsFile settings(path_);
    ASSERT_TRUE(settings.WriteInt(kNimbraSection, "GuideSize", -9));
    EXPECT_EQ(ReadText(path_), "[NIMBRA]\nGuideSize=-9\n");
    EXPECT_EQ(settings.GetInt(kNimbraSection, "GuideSize", 9), -9);
}

TEST_F(SettingsFileTest, RowCountGoesToItsOwnSection) {
    SettingsFile settings(path_);
    ASSERT_TRUE(settings.WriteInt(kNimbraSection, "ButtonColumn", 8));
    ASSERT_TRUE(settings.WriteInt(kNimtraSection, "ButtonRow", 5));

    EXPECT_EQ(ReadText(path_), "[NIMBRA]\nButtonColumn=8\n\n[NIMTRA]\nButtonRow=5\n");
    EXPECT_EQ(settings.GetInt(kNimbraSection, "ButtonColumn", 6), 8);
    EXPECT_EQ(settings.GetInt(kNimbraSection, "ButtonRow", 4), 4);
}

TEST_F(SettingsFileTest, UpperCaseKeyReadsUnderEitherSpelling) {
    WriteFile("[NIMBRA]\nGRAPHDATAMAX=500\n");
    const SettingsFile settings(path_);
    EXPECT_EQ(settings.GetInt(kNimbraSection, "GraphDataMax", 65535), 500);
    EXPECT_EQ(settings.GetInt(kNimbraSection, "graphDataMax", 65535), 500);
}

TEST_F(SettingsFileTest, WriteKeepsEveryOtherLineByteForByte) {
    const std::string before =
        "; written by hand\r\n[NIMBRA]\r\n  BaudRate = 6\r\ngarbage line\r\n\r\n[Other]\r\nBaudRate=1\r\n";
    WriteFile(before);
    SettingsFile settings(path_);
    ASSERT_TRUE(settings.WriteInt(kNimbraSection, "baudrate", 3));
    ASSERT_TRUE(settings.WriteString(kNimbraSection, "ch00", "Left edge"));

    EXPECT_EQ(ReadText(path_),
              "; written by hand\r\n[NIMBRA]\r\n  BaudRate = 3\r\ngarbage line\r\nch00=Left edge\r\n\r\n"
              "[Other]\r\nBaudRate=1\r\n");
}

std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SettingsFileTest, WritesLeaveOnlyTheFileAndItsLock) {
    SettingsFile settings(path_);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(settings.WriteInt(kNimbraSection, "k" + std::to_string(i), i));
    EXPECT_EQ(NamesIn(path_.parent_path()), (std::vector<std::string>{"nimbra.ini", "nimbra.ini.lock"}));
}

// A writer killed between making its temporary file and renaming it leaves the file behind. Only names
// of exactly that making are cleared away; whatever else lives in the folder stays.
TEST_F(SettingsFileTest, WriteRemovesTemporaryFilesLeftByDeadWritersOnly) {
    const std::vector<std::string> leftovers = {".nimbra.ini.tmp.4000001.0", ".nimbra.ini.tmp.12.345"};
    const std::vector<std::string> unrelated = {
        ".nimbra.ini.tmp.12",  ".nimbra.ini.tmp.12.3.bak", ".nimbra.ini.tmp.notes",
        ".other.ini.tmp.12.3", "nimbra.ini.tmp.12.3",      "nimbra.ini.bak",
    };
    WriteFile("[NIMBRA]\n");
    for (const std::string& name : leftovers) WriteInPlace(path_.parent_path() / name, "[NIMBRA]\nGuide");
    for (const std::string& name : unrelated) WriteInPlace(path_.parent_path() / name, "mine");
    fs::create_directory(path_.parent_path() / ".nimbra.ini.tmp.7.7");

    SettingsFile settings(path_);
    ASSERT_TRUE(settings.WriteInt(kNimbraSection, "GuideSize", 9));

    std::vector<std::string> expected = unrelated;
    expected.insert(expected.end(), {".nimbra.ini.tmp.7.7", "nimbra.ini", "nimbra.ini.lock"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(path_.parent_path()), expected);
    for (const std::string& name : unrelated) EXPECT_EQ(ReadText(path_.parent_path() / name), "mine") << name;
}

TEST_F(SettingsFileTest, WriteOfTheValueTheFileHoldsLeavesTheFileAlone) {
    WriteFile("[NIMBRA]\nGuideSize=9\n");
    fs::last_write_time(path_, HourAgo());
    const auto before = fs::last_write_time(path_);

    SettingsFile settings(path_);
    ASSERT_TRUE(settings.WriteInt(kNimbraSection, "guidesize", 9));
    EXPECT_EQ(fs::last_write_time(path_), before);
}

// Failures that hold for root too, who may write anywhere permissions allow: each puts a folder or a file
// where the other is needed. The file the write should have changed stays as it was, the value is read
// back from memory, and the failure is reported once, with the path, however many writes fail.
struct UnwritablePlace {
    const char* name;
    std::function<fs::path(const fs::path& folder)> make;  // returns the settings path to write
};

class SettingsFileUnwritable : public SettingsFileTest,
                               public ::testing::WithParamInterface<UnwritablePlace> {};

TEST_P(SettingsFileUnwritable, WriteReportsFailure) {
    fs::create_directories(path_.parent_path());
    const fs::path path = GetParam().make(path_.parent_path());
    // The lock file may stay behind, a temporary file may not.
    const auto namesBesidesTheLock = [this] {
        std::vector<std::string> names = NamesIn(path_.parent_path());
        std::erase(names, "nimbra.ini.lock");
        return names;
    };
    const std::vector<std::string> before = namesBesidesTheLock();

    SettingsFile settings(path);
    std::vector<SaveFailure> failures;
    const auto subscription = settings.OnSaveFailure([&](const SaveFailure& f) { failures.push_back(f); });
    EXPECT_FALSE(settings.WriteInt(kNimbraSection, "GuideSize", 5));
    EXPECT_FALSE(settings.WriteInt(kNimbraSection, "ColorRange", 7));
    EXPECT_EQ(settings.GetInt(kNimbraSection, "GuideSize", 9), 5);
    EXPECT_EQ(settings.GetInt(kNimbraSection, "ColorRange", 400), 7);
    EXPECT_EQ(namesBesidesTheLock(), before);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, settings.Path());
    EXPECT_FALSE(failures[0].reason.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Places, SettingsFileUnwritable,
    ::testing::Values(UnwritablePlace{"FolderIsAFile",
                                      [](const fs::path& folder) {
                                          WriteInPlace(folder / "blocker", "a file where a folder should be");
                                          return folder / "blocker" / "nimbra.ini";
                                      }},
                      UnwritablePlace{"FileIsAFolder",
                                      [](const fs::path& folder) {
                                          fs::create_directory(folder / "nimbra.ini");
                                          return folder / "nimbra.ini";
                                      }},
                      UnwritablePlace{"LockIsAFolder",
                                      [](const fs::path& folder) {
                                          fs::create_directory(folder / "nimbra.ini.lock");
                                          return folder / "nimbra.ini";
                                      }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, UnstorableKeyIsRefusedWithoutCreatingTheFile) {
    SettingsFile settings(path_);
    EXPECT_FALSE(settings.WriteString(kNimbraSection, "two\nlines", "1"));
    EXPECT_FALSE(fs::exists(path_));
}

// Places a user has closed to writing; permission bits do not bind root, so each case runs as a user.
// The file keeps its contents and its permissions, the failure is reported once, with the path and what
// cannot be written, the values written stay readable for the rest of the run, and the first write
// after the place was opened again saves them all.
struct ClosedPlace {
    const char* name;
    fs::perms folderPermissions;
    fs::perms filePermissions;
    const char* reasonNames;  // what the reason says cannot be written or read
};

class SettingsFileClosedPlace : public SettingsFileTest, public ::testing::WithParamInterface<ClosedPlace> {};

TEST_P(SettingsFileClosedPlace, KeepsTheFileAndTheValues) {
    const ClosedPlace& place = GetParam();
    RunUnprivileged([&place] {
        ASSERT_EQ(::access(fs::temp_directory_path().c_str(), W_OK | X_OK), 0) << "no place for a folder";
        const TempFolder folder;
        // Opens the folder again however the case ends, so that it can be removed.
        struct OpenAgain {
            const fs::path& folder;
            ~OpenAgain() {
                std::error_code ignored;
                fs::permissions(folder, fs::perms::owner_all, ignored);
            }
        } const openAgain{folder.Path()};
        const fs::path path = folder / "nimbra.ini";
        const std::string before = "[NIMBRA]\nGuideSize=9\n";
        WriteInPlace(path, before);
        fs::permissions(path, place.filePermissions);
        fs::permissions(folder.Path(), place.folderPermissions);

        SettingsFile settings(path);
        std::vector<SaveFailure> failures;
        const auto subscription =
            settings.OnSaveFailure([&](const SaveFailure& f) { failures.push_back(f); });
        EXPECT_FALSE(settings.WriteInt(kNimbraSection, "GuideSize", 5));
        EXPECT_FALSE(settings.WriteInt(kNimbraSection, "ColorRange", 7));
        EXPECT_FALSE(settings.WriteInt(kNimbraSection, "ColorRange", 7));
        EXPECT_EQ(settings.GetInt(kNimbraSection, "GuideSize", 9), 5);
        EXPECT_EQ(settings.GetInt(kNimbraSection, "ColorRange", 400), 7);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].path, settings.Path());
        EXPECT_NE(failures[0].reason.find(place.reasonNames), std::string::npos) << failures[0].reason;

        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, place.filePermissions);
        fs::permissions(folder.Path(), fs::perms::owner_all);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(ReadText(path), before);
        std::vector<std::string> names = NamesIn(folder.Path());
        std::erase(names, "nimbra.ini.lock");
        EXPECT_EQ(names, (std::vector<std::string>{"nimbra.ini"}));

        EXPECT_TRUE(settings.WriteInt(kNimbraSection, "dataTimerEdit", 3));
        EXPECT_EQ(ReadText(path), "[NIMBRA]\nGuideSize=5\nColorRange=7\ndataTimerEdit=3\n");
    });
}

INSTANTIATE_TEST_SUITE_P(
    Places, SettingsFileClosedPlace,
    ::testing::Values(
        ClosedPlace{"ReadOnlyFolder", fs::perms::owner_read | fs::perms::owner_exec,
                    fs::perms::owner_read | fs::perms::owner_write, "the folder "},
        ClosedPlace{"ReadOnlyFile", fs::perms::owner_all,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, "the file "},
        ClosedPlace{"UnreadableFile", fs::perms::owner_all, fs::perms::owner_write, "cannot be read"}),
    [](const auto& info) { return std::string(info.param.name); });

// Run as whoever runs the tests, root included: root could write the file, but is not to.
TEST_F(SettingsFileTest, AFileNoOneMayWriteIsLeftAsItIs) {
    WriteFile("[NIMBRA]\nGuideSize=9\n");
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(path_, readOnly);
    SettingsFile settings(path_);
    EXPECT_FALSE(settings.WriteInt(kNimbraSection, "GuideSize", 5));
    EXPECT_EQ(settings.GetInt(kNimbraSection, "GuideSize", 0), 5);
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all, readOnly);
    EXPECT_EQ(ReadText(path_), "[NIMBRA]\nGuideSize=9\n");
}

TEST_F(SettingsFileTest, WriteKeepsThePermissions) {
    WriteFile("[NIMBRA]\n");
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
    SettingsFile settings(path_);
    ASSERT_TRUE(settings.WriteInt(kNimbraSection, "GuideSize", 9));
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SettingsFileTest, WriteThroughALinkChangesTheFileItPointsTo) {
    WriteFile("[NIMBRA]\n");
    const fs::path link = folder_ / "link.ini";
    fs::create_symlink(path_, link);
    SettingsFile settings(link);
    ASSERT_TRUE(settings.WriteInt(kNimbraSection, "GuideSize", 9));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadText(path_), "[NIMBRA]\nGuideSize=9\n");
}

TEST_F(SettingsFileTest, FileCreatedOrRemovedLaterIsSeen) {
    const SettingsFile settings(path_);
    EXPECT_EQ(settings.GetInt(kNimbraSection, "16Bit", 1), 1);
    WriteFile("[NIMBRA]\n16Bit=0\n");
    EXPECT_EQ(settings.GetInt(kNimbraSection, "16Bit", 1), 0);
    fs::remove(path_);
    EXPECT_EQ(settings.GetInt(kNimbraSection, "16Bit", 1), 1);
}

TEST_F(SettingsFileTest, OtherObjectsForTheSamePathSeeAWriteAtOnce) {
    const SettingsFile reader(path_);
    EXPECT_EQ(reader.GetInt(kNimbraSection, "16Bit", 1), 1);
    SettingsFile writer(folder_ / "quorba" / ".." / "quorba" / "nimbra.ini");
    ASSERT_TRUE(writer.WriteInt(kNimbraSection, "16Bit", 0));
    EXPECT_EQ(reader.GetInt(kNimbraSection, "16Bit", 1), 0);
}

// The cache must not hide a change made by someone else. Each case keeps the size and changes just one
// other part of what identifies the file's version.
struct ExternalChange {
    const char* name;
    std::function<void(const fs::path&, fs::file_time_type)> apply;
};

class SettingsFileExternalChange : public SettingsFileTest,
                                   public ::testing::WithParamInterface<ExternalChange> {};

TEST_P(SettingsFileExternalChange, IsSeenByTheNextRead) {
    const fs::file_time_type firstTime = HourAgo();
    WriteFile("[NIMBRA]\n16Bit=1\n");
    fs::last_write_time(path_, firstTime);
    const SettingsFile settings(path_);
    ASSERT_EQ(settings.GetInt(kNimbraSection, "16Bit", -1), 1);

    GetParam().apply(path_, firstTime);
    EXPECT_EQ(settings.GetInt(kNimbraSection, "16Bit", -1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SettingsFileExternalChange,
    ::testing::Values(ExternalChange{"RewrittenInPlaceLater",
                                     [](const fs::path& path, fs::file_time_type firstTime) {
                                         WriteInPlace(path, "[NIMBRA]\n16Bit=0\n");
                                         fs::last_write_time(path, firstTime + std::chrono::nanoseconds(1));
                                     }},
                      ExternalChange{"ReplacedByRenameWithTheSameTime",
                                     [](const fs::path& path, fs::file_time_type firstTime) {
                                         const fs::path replacement = path.parent_path() / "replacement";
                                         WriteInPlace(replacement, "[NIMBRA]\n16Bit=0\n");
                                         fs::last_write_time(replacement, firstTime);
                                         fs::rename(replacement, path);
                                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// Modification times advance in coarse steps, so two rewrites in place close together can leave the
// very same size, time and inode; a file changed that recently is read again rather than trusted.
TEST_F(SettingsFileTest, RecentRewriteInPlaceWithTheSameStampIsSeen) {
    const fs::file_time_type now = fs::file_time_type::clock::now();
    WriteFile("[NIMBRA]\n16Bit=1\n");
    fs::last_write_time(path_, now);
    const SettingsFile settings(path_);
    ASSERT_EQ(settings.GetInt(kNimbraSection, "16Bit", -1), 1);

    WriteInPlace(path_, "[NIMBRA]\n16Bit=0\n");
    fs::last_write_time(path_, now);
    EXPECT_EQ(settings.GetInt(kNimbraSection, "16Bit", -1), 0);
}

// Frequent reads of an old, unchanged file must come from the parse already made. Forging the old stamp
// on new contents shows whether the file was read again.
TEST_F(SettingsFileTest, OldFileWithAnUnchangedStampIsNotReadAgain) {
    const fs::file_time_type firstTime = HourAgo();
    WriteFile("[NIMBRA]\n16Bit=1\n");
    fs::last_write_time(path_, firstTime);
    const SettingsFile settings(path_);
    ASSERT_EQ(settings.GetInt(kNimbraSection, "16Bit", -1), 1);

    WriteInPlace(path_, "[NIMBRA]\n16Bit=0\n");
    fs::last_write_time(path_, firstTime);
    EXPECT_EQ(settings.GetInt(kNimbraSection, "16Bit", -1), 1);
}

// What this process has just written, it need not read: the replaced file is a new inode only it has
// written. Forging that file's stamp on new contents shows whether it was read again.
TEST_F(SettingsFileTest, FileThisProcessWroteIsNotReadAgain) {
    WriteFile("[NIMBRA]\n16Bit=1\n");
    fs::last_write_time(path_, HourAgo());
    SettingsFile settings(path_);
    ASSERT_TRUE(settings.WriteInt(kNimbraSection, "16Bit", 0));

    const fs::file_time_type written = fs::last_write_time(path_);
    WriteInPlace(path_, "[NIMBRA]\n16Bit=2\n");
    fs::last_write_time(path_, written);
    EXPECT_EQ(settings.GetInt(kNimbraSection, "16Bit", -1), 0);
}

// A window that writes back many keys as it opens rewrites the file once, however large it is.
TEST_F(SettingsFileTest, BatchOfWritesRewritesTheFileOnceAtItsEnd) {
    WriteFile("[NIMBRA]\nGuideSize=9\n");
    fs::last_write_time(path_, HourAgo());
    const auto before = fs::last_write_time(path_);
    SettingsFile settings(path_);
    {
        SettingsFile::WriteBatch batch(settings);
        settings.WriteInt(kNimbraSection, "GuideSize", 5);
        settings.WriteInt(kNimbraSection, "ColorRange", 7);
        EXPECT_EQ(settings.GetInt(kNimbraSection, "GuideSize", -1), 5);
        EXPECT_EQ(settings.GetInt(kNimbraSection, "ColorRange", -1), 7);
        EXPECT_EQ(fs::last_write_time(path_), before);
        EXPECT_EQ(ReadText(path_), "[NIMBRA]\nGuideSize=9\n");
    }
    EXPECT_EQ(ReadText(path_), "[NIMBRA]\nGuideSize=5\nColorRange=7\n");
}

TEST_F(SettingsFileTest, OldMacLineEndsReadAsLinesAndAreKept) {
    WriteFile("[NIMBRA]\r16Bit=1\rGuideSize=9\r");
    SettingsFile settings(path_);
    EXPECT_EQ(settings.GetInt(kNimbraSection, "16Bit", -1), 1);
    EXPECT_EQ(settings.GetInt(kNimbraSection, "GuideSize", -1), 9);
    ASSERT_TRUE(settings.WriteInt(kNimbraSection, "ColorRange", 400));
    EXPECT_EQ(ReadText(path_), "[NIMBRA]\r16Bit=1\rGuideSize=9\rColorRange=400\r");
}

TEST_F(SettingsFileTest, ConcurrentWritersKeepEachOthersKeys) {
    constexpr int kThreads = 4;
    constexpr int kKeysPerThread = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([this, t] {
            SettingsFile settings(path_);
            for (int i = 0; i < kKeysPerThread; ++i) {
                const std::string key = "t" + std::to_string(t) + "k" + std::to_string(i);
                EXPECT_TRUE(settings.WriteInt(kNimbraSection, key, t * 1000 + i));
            }
        });
    }
    for (std::thread& writer : writers) writer.join();

    const IniDocument onDisk = IniDocument::Parse(ReadText(path_));
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kKeysPerThread; ++i) {
            const std::string key = "t" + std::to_string(t) + "k" + std::to_string(i);
            EXPECT_EQ(onDisk.Find(kNimbraSection, key), std::to_string(t * 1000 + i)) << key;
        }
    }
}

// Another program reading the file while it is rewritten must find the old or the new file, never a
// truncated one that lacks the key.
TEST_F(SettingsFileTest, ReaderNeverSeesAHalfWrittenFile) {
    SettingsFile settings(path_);
    ASSERT_TRUE(settings.WriteInt(kNimbraSection, "16Bit", 1));

    std::atomic<bool> writing{true};
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) settings.WriteInt(kNimbraSection, "k" + std::to_string(i), i);
        writing = false;
    });
    int reads = 0;
    int misses = 0;
    while (writing || reads == 0) {
        ++reads;
        if (IniDocument::Parse(ReadText(path_)).Find(kNimbraSection, "16Bit") != "1") ++misses;
    }
    writer.join();
    EXPECT_EQ(misses, 0) << "of " << reads << " reads";
}

}  // namespace
}  // namespace nimbra
