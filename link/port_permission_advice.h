#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace nimbra {

// Where the user stands with the group that owns a device file.
enum class GroupMembership {
    NotMember,       // the user database does not list the user in the group
    AfterNextLogin,  // listed, but this login began before the user joined: the process lacks the group
    Held,            // this process holds the group
};

// What decides how a user refused a device file can be given access to it.
struct DeviceFileAccess {
    std::string path;
    mode_t mode = 0;
    std::string ownerName;  // the owning user's name, or its number when it has none
    gid_t groupId = 0;
    std::string groupName;  // empty when the group has no name on this system
    GroupMembership membership = GroupMembership::NotMember;
};

// The file's owner, group and mode, and the user's place in that group; nothing when the file cannot
// be examined.
std::optional<DeviceFileAccess> ReadDeviceFileAccess(const std::string& path);

// What a user who may not open the file can do: how to join the group that may, or, where joining a
// group would not help (or would hand out the administrator's group), who owns the file and how.
std::string PermissionAdvice(const DeviceFileAccess& access);

}  // namespace nimbra
