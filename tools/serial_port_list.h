#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/system_serial_ports.h"

namespace nimbra::cli {

// A process that has a port open, or holds its lock file.
struct PortHolder {
    std::optional<int> pid;  // absent when a lock file does not say whose it is
    std::string program;     // the process's command name; empty when unknown
};

struct ListedPort {
    SystemSerialPort port;
    std::vector<PortHolder> holders;  // by process id; empty when the port is free
};

// Where the system keeps what tells who holds a port; the real folders unless a test fakes them.
struct PortHolderSources {
    std::filesystem::path processes = "/proc";
    std::filesystem::path devices = "/dev";
    // Where serial programs (Qt SerialPort, minicom, cu) put their LCK..NAME files.
    std::vector<std::filesystem::path> lockFolders = {"/var/lock", "/run/lock", "/tmp", "/var/tmp"};
};

// The serial ports with the processes that hold them, without opening any port: opening a serial port
// raises its modem lines (which resets many boards) and may change its settings. A port is held when a
// live process has its device open, seen through the processes' open files (all of them as root, only
// one's own otherwise), or when a live process holds its lock file (whoever runs it). Pseudo-terminals
// are left out: they are never a serial adapter, and the simulated device is one.
std::vector<ListedPort> ListSerialPorts(std::span<const SystemSerialPort> ports,
                                        const PortHolderSources& sources = {});

}  // namespace nimbra::cli
