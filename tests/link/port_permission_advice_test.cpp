/*
 * Tests the advice given when a serial device file cannot be opened, and the gathering of the
 * facts it rests on. PermissionAdvice is checked on fixed DeviceFileAccess rows. They show group
 * advice for a group that may read and write, worded by whether the group is held, listed only
 * from the next login, or not joined. They show none for a group that may not write, the root
 * group or a nameless group. ReadDeviceFileAccess is checked on a file whose owner, group and mode
 * the test sets; that needs root, so those tests skip otherwise.
 */
#include "link/port_permission_advice.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace nimbra {
namespace {

// The group id the rows give with the name dialout; the advice text takes the name from groupName,
// and falls back to the id only when the name is empty.
constexpr gid_t kDialout = 20;

struct AdviceCase {
    const char* name;
    mode_t mode;
    gid_t groupId;
    const char* groupName;
    GroupMembership membership;
    const char* ownerName;
    const char* advice;
};

// gtest finds this through argument lookup and prints only the row's name in failure messages, not
// its fields.
void PrintTo(const AdviceCase& row, std::ostream* out) {
    *out << row.name;
}

class PermissionAdviceTest : public ::testing::TestWithParam<AdviceCase> {};

TEST_P(PermissionAdviceTest, SaysWhatWouldLetTheUserIn) {
    const AdviceCase& row = GetParam();
    const DeviceFileAccess access{.path = "/dev/ttyUSB0",
                                  .mode = row.mode,
                                  .ownerName = row.ownerName,
                                  .groupId = row.groupId,
                                  .groupName = row.groupName,
                                  .membership = row.membership};
    // In the rows, 0660 lets the group read and write, 0640 only read, and 0600 nothing, as the
    // rw- strings in the advice show.
    EXPECT_EQ(PermissionAdvice(access), row.advice);
}

// The last argument names each instance after its row, so the row names must be unique, valid test
// names.
INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionAdviceTest,
    ::testing::Values(
        AdviceCase{
            "notInTheGroup", S_IFCHR | 0660, kDialout, "dialout", GroupMembership::NotMember, "root",
            "Members of the dialout group may use /dev/ttyUSB0. To join, run this, then log out and log in "
            "again:\nsudo usermod -aG dialout $USER"},
        AdviceCase{
            "joinedSinceThisLogin", S_IFCHR | 0660, kDialout, "dialout", GroupMembership::AfterNextLogin,
            "root",
            "Members of the dialout group may use /dev/ttyUSB0, and you joined it after this login began: "
            "log out and log in again."},
        AdviceCase{
            "groupIsOtherThanDialout", S_IFCHR | 0660, 986, "uucp", GroupMembership::NotMember, "root",
            "Members of the uucp group may use /dev/ttyUSB0. To join, run this, then log out and log in "
            "again:\nsudo usermod -aG uucp $USER"},
        AdviceCase{"alreadyHeldSoTheGroupIsNotTheCause", S_IFCHR | 0660, kDialout, "dialout",
                   GroupMembership::Held, "root",
                   "/dev/ttyUSB0 belongs to user root and group dialout, which you are in, with permissions "
                   "rw-rw----."},
        AdviceCase{"groupMayNotUseIt", S_IFCHR | 0600, kDialout, "dialout", GroupMembership::NotMember,
                   "root", "/dev/ttyUSB0 belongs to user root and group dialout with permissions rw-------."},
        AdviceCase{"groupMayOnlyRead", S_IFCHR | 0640, kDialout, "dialout", GroupMembership::NotMember,
                   "root", "/dev/ttyUSB0 belongs to user root and group dialout with permissions rw-r-----."},
        AdviceCase{
            "groupHasNoName", S_IFCHR | 0660, 1234, "", GroupMembership::NotMember, "1001",
            "/dev/ttyUSB0 belongs to user 1001 and group 1234 (which has no name here) with permissions "
            "rw-rw----."},
        AdviceCase{"rootGroupIsNeverOffered", S_IFCHR | 0660, 0, "root", GroupMembership::NotMember, "root",
                   "/dev/ttyUSB0 belongs to user root and group root with permissions rw-rw----."}),
    [](const ::testing::TestParamInfo<AdviceCase>& info) { return std::string(info.param.name); });

// The gathering, on a file of our own whose owner, group and mode the test sets: that needs root, as
// the tests run in CI.
class DeviceFileAccessTest : public ::testing::Test {
  protected:
    // Skips unless running as root, then creates the file empty for Own to change.
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "setting a file's owner and group needs root";
        std::ofstream{file};
    }

    // An ASSERT in a helper only returns from it; the test goes on after a failed chown or chmod.
    void Own(uid_t owner, gid_t group, mode_t mode) {
        ASSERT_EQ(::chown(file.c_str(), owner, group), 0);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    }

    testing::TempFolder folder;
    std::string file = (folder / "ttyFAKE").string();
};

// An id the user and group databases do not know.
template <typename Lookup>
unsigned UnnamedId(Lookup lookup) {
    // Counts up from 54321 to the first id for which the lookup returns null.
    unsigned id = 54321;
    while (lookup(id) != nullptr) ++id;
    return id;
}

TEST_F(DeviceFileAccessTest, ReadsTheModeAndNamesTheOwnerAndTheGroupThisProcessHolds) {
    // Owner root, the process's effective group and mode 0620; membership is Held because the
    // process holds that group.
    Own(0, ::getegid(), 0620);
    const std::optional<DeviceFileAccess> access = ReadDeviceFileAccess(file);
    ASSERT_TRUE(access.has_value());
    EXPECT_EQ(access->path, file);
    EXPECT_EQ(access->mode & 07777, mode_t{0620});
    // The mode keeps the file-type bits, so S_ISREG sees a regular file.
    EXPECT_TRUE(S_ISREG(access->mode));
    EXPECT_EQ(access->ownerName, "root");
    EXPECT_EQ(access->groupId, ::getegid());
    EXPECT_EQ(access->groupName, ::getgrgid(::getegid())->gr_name);
    EXPECT_EQ(access->membership, GroupMembership::Held);
}

TEST_F(DeviceFileAccessTest, FallsBackToNumbersForAnOwnerAndGroupWithoutNames) {
    // Neither id is known to the databases, so the owner comes back as its number and the group
    // name as empty.
    const uid_t owner = UnnamedId([](unsigned id) { return ::getpwuid(id); });
    const gid_t group = UnnamedId([](unsigned id) { return ::getgrgid(id); });
    Own(owner, group, 0660);
    const std::optional<DeviceFileAccess> access = ReadDeviceFileAccess(file);
    ASSERT_TRUE(access.has_value());
    EXPECT_EQ(access->ownerName, std::to_string(owner));
    EXPECT_EQ(access->groupId, group);
    EXPECT_EQ(access->groupName, "");
    EXPECT_EQ(access->membership, GroupMembership::NotMember);
}

// A user added to a group keeps the groups of the login that started the program. A child that drops
// its groups stands for that login: the user database still lists it in its primary group.
TEST_F(DeviceFileAccessTest, AGroupListedForTheUserButNotHeldNeedsANewLogin) {
    const gid_t group = ::getegid();
    Own(0, group, 0660);
    // The child changes only its own groups, which leaves the test process untouched.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Drops every supplementary group and takes an unknown effective group, so the child no
        // longer holds the file's group; it exits with 100 if either call fails.
        if (::setgroups(0, nullptr) != 0 ||
            ::setegid(UnnamedId([](unsigned id) { return ::getgrgid(id); })) != 0)
            ::_exit(100);
        const std::optional<DeviceFileAccess> access = ReadDeviceFileAccess(file);
        ::_exit(access ? static_cast<int>(access->membership) : 101);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // AfterNextLogin: the user database still lists the user in the group the child gave up.
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(GroupMembership::AfterNextLogin));
}

TEST(DeviceFileAccess, AFileThatIsNotThereGivesNothing) {
    const testing::TempFolder folder;
    // A missing file gives an empty optional, not a partly filled one.
    EXPECT_FALSE(ReadDeviceFileAccess((folder / "missing").string()).has_value());
}

}  // namespace
}  // namespace nimbra
