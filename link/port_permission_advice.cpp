/*
 * Builds a sentence saying why a device file cannot be used and, where a group grants read-write
 * access, how to join that group. ReadDeviceFileAccess stats the path, then resolves the owner,
 * the group and the user's membership through the reentrant user and group lookups.
 * PermissionAdvice then chooses between advice to join, a note to log in again, and a plain
 * statement of ownership and permissions.
 */
#include "link/port_permission_advice.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace nimbra {

namespace {

// A database entry larger than this is not a user or group worth naming.
constexpr std::size_t kLargestEntry = 1 << 20;

struct UserEntry {
    std::string name;
    gid_t primaryGroup;
};

// The reentrant lookups: a serial port is opened on the link's own thread.
std::optional<UserEntry> FindUser(uid_t user) {
    // The buffer doubles on each ERANGE up to kLargestEntry; a missing user, any other error, or
    // an entry still too large gives nullopt.
    std::vector<char> buffer(1024);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < kLargestEntry)
        buffer.resize(buffer.size() * 2);
    if (found == nullptr) return std::nullopt;
    return UserEntry{found->pw_name, found->pw_gid};
}

std::string GroupName(gid_t group) {
    std::vector<char> buffer(1024);
    struct group entry {};
    struct group* found = nullptr;
    // An empty name comes back when the group has no entry, and callers treat that as a nameless
    // group.
    while (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < kLargestEntry)
        buffer.resize(buffer.size() * 2);
    return found == nullptr ? std::string() : std::string(found->gr_name);
}

std::string OwnerName(uid_t owner) {
    const std::optional<UserEntry> user = FindUser(owner);
    // An owner with no user entry is shown by its number.
    return user ? user->name : std::to_string(owner);
}

bool ProcessHoldsGroup(gid_t group) {
    // The effective group is checked apart because getgroups need not include it.
    if (::getegid() == group) return true;
    // The first call only asks for the count; a failed count becomes an empty list, and the count
    // > 0 test treats a failed second call as not held.
    std::vector<gid_t> held(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int count = ::getgroups(static_cast<int>(held.size()), held.data());
    return count > 0 && std::find(held.begin(), held.begin() + count, group) != held.begin() + count;
}

// The groups a new login of this user would get: what the user database says now, not what the
// process was started with.
bool DatabaseListsUserInGroup(gid_t group) {
    const std::optional<UserEntry> user = FindUser(::getuid());
    if (!user) return false;
    std::vector<gid_t> listed(32);
    int count = static_cast<int>(listed.size());
    // When the list is too small, getgrouplist fails and sets count to the size it needs, so the
    // list grows to that; a count that did not grow ends the loop instead of retrying forever.
    while (::getgrouplist(user->name.c_str(), user->primaryGroup, listed.data(), &count) < 0) {
        if (count <= static_cast<int>(listed.size())) return false;
        listed.resize(static_cast<std::size_t>(count));
    }
    // After success, count is the number of groups actually filled in.
    return std::find(listed.begin(), listed.begin() + count, group) != listed.begin() + count;
}

GroupMembership MembershipOf(gid_t group) {
    if (ProcessHoldsGroup(group)) return GroupMembership::Held;
    // Held means this process has the group now; AfterNextLogin means the database lists the user
    // in it but this process lacks it, as after joining since login.
    return DatabaseListsUserInGroup(group) ? GroupMembership::AfterNextLogin : GroupMembership::NotMember;
}

// The permission bits as ls shows them, e.g. rw-rw----.
std::string PermissionText(mode_t mode) {
    constexpr mode_t kBits[] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP,
                                S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
    constexpr char kLetters[] = "rwxrwxrwx";
    std::string text;
    // For example, mode 0660 gives rw-rw----.
    for (std::size_t i = 0; i < std::size(kBits); ++i) text += (mode & kBits[i]) ? kLetters[i] : '-';
    return text;
}

std::string Ownership(const DeviceFileAccess& access) {
    const std::string group = access.groupName.empty()
                                  ? std::to_string(access.groupId) + " (which has no name here)"
                                  : access.groupName;
    // The membership note is added only for Held.
    const std::string member = access.membership == GroupMembership::Held ? ", which you are in," : "";
    return access.path + " belongs to user " + access.ownerName + " and group " + group + member +
           " with permissions " + PermissionText(access.mode) + ".";
}

}  // namespace

std::optional<DeviceFileAccess> ReadDeviceFileAccess(const std::string& path) {
    struct stat file {};
    // When the path cannot be stat'ed, for example when it is missing, no access details are
    // returned.
    if (::stat(path.c_str(), &file) != 0) return std::nullopt;
    return DeviceFileAccess{.path = path,
                            .mode = file.st_mode,
                            .ownerName = OwnerName(file.st_uid),
                            .groupId = file.st_gid,
                            .groupName = GroupName(file.st_gid),
                            .membership = MembershipOf(file.st_gid)};
}

std::string PermissionAdvice(const DeviceFileAccess& access) {
    constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
    // Joining the root group would hand the user far more than one port.
    const bool groupCanHelp = (access.mode & kGroupReadWrite) == kGroupReadWrite &&
                              !access.groupName.empty() && access.groupId != 0;
    // When the group lacks read and write permission, has no name, or is the root group, joining
    // cannot help and only the ownership is stated.
    if (!groupCanHelp) return Ownership(access);
    const std::string& group = access.groupName;
    switch (access.membership) {
        case GroupMembership::NotMember:
            // The command on a line of its own, so that the message box does not wrap it.
            return "Members of the " + group + " group may use " + access.path +
                   ". To join, run this, then log out and log in again:\nsudo usermod -aG " + group +
                   " $USER";
        case GroupMembership::AfterNextLogin:
            return "Members of the " + group + " group may use " + access.path +
                   ", and you joined it after this login began: log out and log in again.";
        case GroupMembership::Held:
            break;
    }
    // A member who already holds the group reaches here, and joining it again would change
    // nothing, so ownership and permissions are stated instead.
    return Ownership(access);
}

}  // namespace nimbra
