/*
 * Tests the serial port listing in three layers. ListSerialPorts finds who holds each port and
 * leaves out pseudo-terminals, run against a FakeSystem whose dev, proc and lock folders Sources
 * hands over in place of the system's own. PortsText and PortsJson format a fixed pair of ports.
 * The built nimbra-cli ports command runs as a process, with and without the simulator, checking
 * its output streams and exit codes.
 */
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"
#include "tools/ports_command.h"
#include "tools/ports_output.h"
#include "tools/serial_port_list.h"

namespace nimbra::cli {
namespace {

namespace fs = std::filesystem;

// Creates parent folders first, so nested device names such as pts/3 can be written.
void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A system of its own: device files (plain files, or the real ones by their paths), processes with
// their open files and command names, and a lock folder.
class FakeSystem {
  public:
    // All three folders exist from the start, so a listing with no processes or locks still finds
    // empty folders to read.
    FakeSystem() {
        fs::create_directories(Devices());
        fs::create_directories(Processes());
        fs::create_directories(Locks());
    }

    fs::path Devices() const { return folder_ / "dev"; }
    fs::path Processes() const { return folder_ / "proc"; }
    fs::path Locks() const { return folder_ / "lock"; }
    // Points the listing at this tree's process, device and lock folders instead of the system's.
    PortHolderSources Sources() const { return {Processes(), Devices(), {Locks()}}; }

    // An empty plain file stands for a device; matching by path needs no real device node.
    std::string Device(const std::string& name) {
        const fs::path path = Devices() / name;
        WriteText(path, "");
        return path.string();
    }
    // The command name gets a trailing newline, as a comm file has.
    void Process(int pid, const std::string& program) {
        WriteText(ProcessFolder(pid) / "comm", program + "\n");
    }
    // Each open descriptor is a symbolic link named by its number, leading to the opened file or
    // to a target that is no file, such as a socket name.
    void Opens(int pid, int fd, const fs::path& target) {
        fs::create_directories(ProcessFolder(pid) / "fd");
        fs::create_symlink(target, ProcessFolder(pid) / "fd" / std::to_string(fd));
    }
    void Lock(const std::string& name, const std::string& content) { WriteText(Locks() / name, content); }

  private:
    fs::path ProcessFolder(int pid) const { return Processes() / std::to_string(pid); }

    testing::TempFolder folder_;
};

// A port known only by its path, named after the file, with every other field left at its default.
SystemSerialPort Port(const std::string& path) {
    SystemSerialPort port;
    port.name = fs::path(path).filename().string();
    port.path = path;
    return port;
}

// Maps each listed port's path to its holders' pids in listing order; a port without holders still
// gets an empty entry, so free ports take part in the comparison.
std::map<std::string, std::vector<std::optional<int>>> HoldersByPath(const std::vector<ListedPort>& listed) {
    std::map<std::string, std::vector<std::optional<int>>> holders;
    for (const ListedPort& port : listed) {
        std::vector<std::optional<int>>& pids = holders[port.port.path];
        for (const PortHolder& holder : port.holders) pids.push_back(holder.pid);
    }
    return holders;
}

// Who holds which port, seen without opening any: open files of processes (through links to the device
// file, by its path or its device number), and lock files of live processes, in the formats that Qt
// SerialPort and the UUCP tools write.
TEST(SerialPortListTest, FindsWhoHoldsEachPortThroughOpenFilesAndLockFiles) {
    FakeSystem system;
    const std::string openedTwice = system.Device("ttyUSB0");
    const std::string qtLocked = system.Device("ttyUSB1");
    const std::string uucpLocked = system.Device("ttyACM0");
    const std::string staleLock = system.Device("ttyACM1");
    const std::string nobodysLock = system.Device("ttyS1");
    const std::string free = system.Device("ttyS0");
    fs::create_directories(system.Devices() / "serial" / "by-id");
    const std::string byId = (system.Devices() / "serial" / "by-id" / "usb-FTDI-if00").string();
    // The by-id link leads to ttyUSB0, so the processes that open ttyUSB0 hold the link too.
    fs::create_symlink(openedTwice, byId);

    system.Process(100, "minicom");
    system.Opens(100, 3, openedTwice);
    // Descriptors that must not count: a socket, and a file whose name only starts with the free
    // port's path.
    system.Opens(100, 4, "socket:[4242]");
    system.Opens(100, 5, free + ".old");
    system.Process(200, "cat");
    system.Opens(200, 0, openedTwice);
    // Two descriptors of process 200 on one port still give a single holder entry for it.
    system.Opens(200, 1, openedTwice);
    system.Process(300, "nimbra");
    // Pid, program and host on separate lines; process 300 holds ttyUSB1 through this lock alone,
    // with no open descriptor.
    system.Lock("LCK..ttyUSB1", "300\nnimbra\nbench-host\n");
    system.Process(400, "cu");
    // A space-padded pid; process 400 both locks and opens ttyACM0 yet is listed once.
    system.Lock("LCK..ttyACM0", "       400\n");
    system.Opens(400, 3, uucpLocked);
    // No process 9999 exists in the tree, so this lock is stale and ttyACM1 is listed free.
    system.Lock("LCK..ttyACM1", "      9999\n");
    // Content from which no pid is read: the port gets one holder without a pid.
    system.Lock("LCK..ttyS1", std::string("\x2a\x01\x00\x00", 4));
    // The real null device, named otherwise: matched by its device number, not its path.
    system.Process(500, "logger");
    system.Opens(500, 1, "/dev/./null");

    const std::vector<SystemSerialPort> ports = {Port(openedTwice), Port(qtLocked),    Port(uucpLocked),
                                                 Port(staleLock),   Port(nobodysLock), Port(free),
                                                 Port(byId),        Port("/dev/null")};
    const auto holders = HoldersByPath(ListSerialPorts(ports, system.Sources()));
    const std::map<std::string, std::vector<std::optional<int>>> expected = {
        {openedTwice, {100, 200}},     {qtLocked, {300}}, {uucpLocked, {400}}, {staleLock, {}},
        {nobodysLock, {std::nullopt}}, {free, {}},        {byId, {100, 200}},  {"/dev/null", {500}}};
    EXPECT_EQ(holders, expected);

    // Listing the first port alone also checks the holders' program names, read from each comm
    // file without its newline.
    const std::vector<ListedPort> listed = ListSerialPorts(std::span(ports).first(1), system.Sources());
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_EQ(listed[0].holders.size(), 2u);
    EXPECT_EQ(listed[0].holders[0].program, "minicom");
    EXPECT_EQ(listed[0].holders[1].program, "cat");
}

// Pseudo-terminals are never serial adapters: the simulated device lives on one. They are known by the
// folder their device files live in, or by their device numbers wherever the file is.
TEST(SerialPortListTest, LeavesOutPseudoTerminals) {
    FakeSystem system;
    const std::string adapter = system.Device("ttyUSB0");
    // A plain file under a pts folder, left out because of where it lives.
    const std::string ptsFile = system.Device("pts/3");
    int controller = -1;
    int terminal = -1;
    char terminalName[256] = {};
    // A real pseudo-terminal from openpty, whose path lies outside the fake tree, so only its
    // device numbers can mark it.
    ASSERT_EQ(::openpty(&controller, &terminal, terminalName, nullptr, nullptr), 0);
    const std::vector<SystemSerialPort> ports = {Port(ptsFile), Port(adapter), Port(terminalName)};
    // Listed before closing, while the pseudo-terminal still exists.
    const std::vector<ListedPort> listed = ListSerialPorts(ports, system.Sources());
    ::close(terminal);
    ::close(controller);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].port.path, adapter);
}

// A USB adapter with every field set and two holders, one with pid and program and one with
// neither, then a built-in port known only by path with no holders.
std::vector<ListedPort> TwoPorts() {
    SystemSerialPort ftdi{.name = "ttyUSB0",
                          .path = "/dev/ttyUSB0",
                          .description = "FT232R USB UART",
                          .manufacturer = "FTDI",
                          .serialNumber = "A50285BI",
                          .vendorId = 0x0403,
                          .productId = 0x6001};
    const SystemSerialPort builtIn = Port("/dev/ttyS0");
    return {{ftdi, {{42, "minicom"}, {std::nullopt, ""}}}, {builtIn, {}}};
}

TEST(PortsOutputTest, TextHasOneAlignedLinePerPortWithTheUsbIdsInHex) {
    // Columns are padded to the widest entry plus two spaces: /dev/ttyS0 is two characters shorter
    // than /dev/ttyUSB0 and gets four spaces, and 'free' gets 53, since the 55-character holder
    // text plus two is 57 = 4 + 53; missing fields show as '-'.
    EXPECT_EQ(PortsText(TwoPorts()),
              "/dev/ttyUSB0  0403:6001  A50285BI  held by minicom (pid 42), a lock file naming no process  "
              "FT232R USB UART (FTDI)\n"
              "/dev/ttyS0    -          -         free" +
                  std::string(53, ' ') + "-\n");
}

TEST(PortsOutputTest, JsonReadsBackWithEveryField) {
    // Ids stay numbers and are null when absent, a missing serial number is an empty string, and
    // held is true for the port with holders and false for the one without.
    const nlohmann::json ports = nlohmann::json::parse(PortsJson(TwoPorts()));
    ASSERT_TRUE(ports.is_array());
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0]["path"], "/dev/ttyUSB0");
    EXPECT_EQ(ports[0]["name"], "ttyUSB0");
    EXPECT_EQ(ports[0]["vendor_id"], 0x0403);
    EXPECT_EQ(ports[0]["product_id"], 0x6001);
    EXPECT_EQ(ports[0]["description"], "FT232R USB UART");
    EXPECT_EQ(ports[0]["manufacturer"], "FTDI");
    EXPECT_EQ(ports[0]["serial_number"], "A50285BI");
    EXPECT_EQ(ports[0]["held"], true);
    EXPECT_EQ(ports[0]["holders"],
              nlohmann::json::parse(R"([{"pid": 42, "program": "minicom"}, {"pid": null, "program": ""}])"));
    EXPECT_TRUE(ports[1]["vendor_id"].is_null());
    EXPECT_TRUE(ports[1]["product_id"].is_null());
    EXPECT_EQ(ports[1]["serial_number"], "");
    EXPECT_EQ(ports[1]["held"], false);
    EXPECT_EQ(ports[1]["holders"], nlohmann::json::array());
}

// No port is no failure: empty data on standard output, the reason on standard error.
TEST(PortsCommandTest, NoPortGivesEmptyDataAMessageAndSuccess) {
    // For each format, an empty port list gives exit 0, an empty JSON array or no text at all, and
    // the message only on standard error.
    for (const bool json : {false, true}) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int exitCode = ListPorts(json, {});
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(out, json ? "[]\n" : "");
        EXPECT_EQ(err, "nimbra-cli ports: no serial ports found\n");
    }
}

// The simulator's pseudo-terminal is no serial port: with the simulator running, neither the text nor
// the JSON lists it, and the JSON reads back as an array of ports.
TEST(PortsCommandTest, TheRunningSimulatorIsNotListed) {
    // The simulator prints its device path as the first line of its output; the test waits for
    // that line before listing.
    testing::RunningProcess simulator(NIMBRA_CLI_PATH, {"sim"});
    ASSERT_TRUE(testing::WaitUntil([&] { return simulator.Output().find('\n') != std::string::npos; },
                                   std::chrono::seconds(30)));
    const std::string simulated = simulator.Output().substr(0, simulator.Output().find('\n'));
    ASSERT_TRUE(simulated.starts_with("/dev/pts/")) << simulated;

    const testing::ProcessResult json = testing::RunProcess(NIMBRA_CLI_PATH, {"ports", "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    // Parsing without exceptions yields a discarded value on bad JSON, which fails the is_array
    // check with the output shown.
    const nlohmann::json ports = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_TRUE(ports.is_array()) << json.out;
    for (const nlohmann::json& port : ports) {
        EXPECT_NE(port.at("path"), simulated);
        EXPECT_TRUE(port.at("held").is_boolean());
        EXPECT_TRUE(port.at("vendor_id").is_null() || port.at("vendor_id").is_number_unsigned());
    }
    // The no-port message appears on standard error only when the array is empty.
    EXPECT_EQ(json.err, ports.empty() ? "nimbra-cli ports: no serial ports found\n" : "");

    const testing::ProcessResult text = testing::RunProcess(NIMBRA_CLI_PATH, {"ports"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out.find(simulated), std::string::npos) << text.out;
    // One text line per port, the same count as the JSON array.
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), static_cast<std::ptrdiff_t>(ports.size()));
    // The simulator must exit 0 on SIGTERM.
    simulator.Signal(SIGTERM);
    EXPECT_EQ(simulator.Wait().exitCode, 0);
}

TEST(PortsCommandTest, HelpEndsWithTheExitStatusAndAMistakeIsAUsageError) {
    const testing::ProcessResult help = testing::RunProcess(NIMBRA_CLI_PATH, {"ports", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--json"), std::string::npos) << help.out;
    EXPECT_NE(help.out.rfind("Exit status: 0 listed"), std::string::npos) << help.out;
    const testing::ProcessResult mistake = testing::RunProcess(NIMBRA_CLI_PATH, {"ports", "--loud"});
    // An unknown option gives exit 2, nothing on standard output, and the command's prefix on
    // standard error.
    EXPECT_EQ(mistake.exitCode, 2);
    EXPECT_EQ(mistake.out, "");
    EXPECT_NE(mistake.err.find("nimbra-cli ports: "), std::string::npos) << mistake.err;
}

}  // namespace
}  // namespace nimbra::cli
