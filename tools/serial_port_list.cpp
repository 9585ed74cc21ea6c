#include "tools/serial_port_list.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>
#include <fstream>

namespace nimbra::cli {

namespace {

namespace fs = std::filesystem;

// The kernel's numbers for the slave sides of pseudo-terminals (Unix 98 ptys).
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;

// How a port is recognised among a process's open files: its device number, for a device file, and its
// path with links resolved.
struct PortIdentity {
    fs::path path;
    std::optional<dev_t> device;
};

PortIdentity IdentityOf(const std::string& path) {
    std::error_code error;
    PortIdentity identity{fs::weakly_canonical(path, error), std::nullopt};
    if (error) identity.path = path;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode)) identity.device = status.st_rdev;
    return identity;
}

bool IsPseudoTerminal(const PortIdentity& identity, const fs::path& devices) {
    if (identity.device) {
        const unsigned major = ::major(*identity.device);
        if (major >= kFirstPtySlaveMajor && major <= kLastPtySlaveMajor) return true;
    }
    std::error_code error;
    const fs::path relative = identity.path.lexically_relative(fs::weakly_canonical(devices, error));
    return !relative.empty() && *relative.begin() == "pts";
}

// The whole text as a process id, or nothing.
std::optional<int> ProcessIdIn(std::string_view text) {
    int pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc() || end != text.data() + text.size() || pid <= 0) return std::nullopt;
    return pid;
}

std::string ProgramOf(const fs::path& processes, int pid) {
    std::ifstream comm(processes / std::to_string(pid) / "comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The processes that have one of the ports open, per port.
std::vector<std::vector<int>> OpenersOf(const std::vector<PortIdentity>& ports, const fs::path& processes) {
    std::vector<std::vector<int>> openers(ports.size());
    std::error_code error;
    for (fs::directory_iterator process(processes, error), end; !error && process != end;
         process.increment(error)) {
        const std::optional<int> pid = ProcessIdIn(process->path().filename().string());
        if (!pid) continue;
        // Another user's process, or one that has just ended: its files cannot be seen.
        std::error_code unreadable;
        for (fs::directory_iterator file(process->path() / "fd", unreadable); !unreadable && file != end;
             file.increment(unreadable)) {
            std::error_code notLink;
            const fs::path target = fs::read_symlink(file->path(), notLink);
            // Pipes, sockets and the like are named "pipe:[…]", never by a path.
            if (notLink || !target.is_absolute()) continue;
            struct stat status {};
            const bool isDevice = ::stat(file->path().c_str(), &status) == 0 && S_ISCHR(status.st_mode);
            for (std::size_t index = 0; index < ports.size(); ++index) {
                const PortIdentity& port = ports[index];
                const bool same =
                    port.device && isDevice ? status.st_rdev == *port.device : target == port.path;
                if (same) openers[index].push_back(*pid);
            }
        }
    }
    return openers;
}

// The lock file's name as Qt SerialPort and the UUCP convention make it: "LCK.." and the device's path
// under /dev with its slashes turned into underscores ("LCK..pts_0").
std::string LockFileName(const std::string& path, const fs::path& devices) {
    std::string name = fs::path(path).lexically_relative(devices).string();
    if (name.empty() || name.starts_with("..")) name = fs::path(path).filename().string();
    std::ranges::replace(name, '/', '_');
    return "LCK.." + name;
}

// The process id a lock file names: its first line in decimal, padded with spaces or not.
std::optional<int> LockOwner(const fs::path& file) {
    std::ifstream lock(file);
    std::string line;
    std::getline(lock, line);
    const auto first = line.find_first_not_of(' ');
    const auto last = line.find_last_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    return ProcessIdIn(std::string_view(line).substr(first, last - first + 1));
}

void AddHolder(std::vector<PortHolder>& holders, std::optional<int> pid, const fs::path& processes) {
    if (pid && std::ranges::any_of(holders, [&](const PortHolder& holder) { return holder.pid == pid; }))
        return;
    if (!pid && std::ranges::any_of(holders, [](const PortHolder& holder) { return !holder.pid; })) return;
    holders.push_back({pid, pid ? ProgramOf(processes, *pid) : std::string()});
}

void AddLockHolders(std::vector<PortHolder>& holders, const std::string& path,
                    const PortHolderSources& sources) {
    const std::string name = LockFileName(path, sources.devices);
    for (const fs::path& folder : sources.lockFolders) {
        std::error_code error;
        if (!fs::exists(folder / name, error)) continue;
        const std::optional<int> owner = LockOwner(folder / name);
        // A lock left behind by a process that has ended holds nothing.
        if (owner && !fs::exists(sources.processes / std::to_string(*owner), error)) continue;
        AddHolder(holders, owner, sources.processes);
    }
}

}  // namespace

std::vector<ListedPort> ListSerialPorts(std::span<const SystemSerialPort> ports,
                                        const PortHolderSources& sources) {
    std::vector<ListedPort> listed;
    std::vector<PortIdentity> identities;
    for (const SystemSerialPort& port : ports) {
        PortIdentity identity = IdentityOf(port.path);
        if (IsPseudoTerminal(identity, sources.devices)) continue;
        listed.push_back({port, {}});
        identities.push_back(std::move(identity));
    }
    const std::vector<std::vector<int>> openers = OpenersOf(identities, sources.processes);
    for (std::size_t index = 0; index < listed.size(); ++index) {
        std::vector<PortHolder>& holders = listed[index].holders;
        for (const int pid : openers[index]) AddHolder(holders, pid, sources.processes);
        AddLockHolders(holders, listed[index].port.path, sources);
        std::ranges::sort(holders, [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
    }
    return listed;
}

}  // namespace nimbra::cli
