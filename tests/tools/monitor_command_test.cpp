#include <gtest/gtest.h>

#include <thread>

#include "link/packet_file_reader.h"
#include "tests/support/wait_until.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"
#include "tools/simulator/simulated_device.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;
using testing::RunProcess;

class MonitorCommandTest : public ::testing::Test {
  protected:
    void StartDevice(sim::SimulatorProtocol protocol) {
        device = std::make_unique<sim::SimulatedDevice>(sim::SimulatorOptions{.protocol = protocol});
        std::string error;
        ASSERT_TRUE(device->Start(error)) << error;
    }

    testing::TempFolder folder;
    std::unique_ptr<sim::SimulatedDevice> device;
};

TEST_F(MonitorCommandTest, PrintsTheDecodersLinesRecordsAndCounts) {
    StartDevice(sim::SimulatorProtocol::Uart);
    const std::string file = (folder / "run.dat").string();
    const auto result =
        RunProcess(NIMBRA_CLI_PATH, {"monitor", "--port", device->DevicePath(), "--baud", "500000",
                                     "--duration", "0.5", "--record", file, "--stats"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(" Please wait !!\nconfig > "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("message> "), std::string::npos);
    EXPECT_NE(result.out.find("\nframes: "), std::string::npos);
    EXPECT_NE(result.out.find("\ndropped frames: 0\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\nframes per second: "), std::string::npos);

    PacketFileReader reader;
    ASSERT_TRUE(reader.Open(file));
    int frames = 0;
    for (auto item = reader.Next(); item.kind != PacketFileReader::ItemKind::End; item = reader.Next()) {
        ASSERT_EQ(item.kind, PacketFileReader::ItemKind::Frame);
        EXPECT_TRUE(item.checksumOk);
        ++frames;
    }
    EXPECT_GT(frames, 5);
}

TEST_F(MonitorCommandTest, InBridgeModeStartsPollsAndSwitchesTheBridgeOff) {
    StartDevice(sim::SimulatorProtocol::Bridge);
    const auto result = RunProcess(NIMBRA_CLI_PATH, {"monitor", "--port", device->DevicePath(), "--protocol",
                                                     "i2c10", "--duration", "1"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.find(" START\n Varnix8200 Off\n Set Device\n Run Varnix8200\n Please wait !!\n$QV"),
              0u)
        << result.out;
    EXPECT_EQ(result.out.substr(result.out.size() - 16), " Varnix8200 Off\n");
    const auto commands = device->ReceivedCommands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "$set_status,0006#OK");
}

TEST_F(MonitorCommandTest, AnUnpluggedDeviceEndsItWithAMessage) {
    StartDevice(sim::SimulatorProtocol::Uart);
    testing::ProcessResult result;
    std::thread monitor([&] {
        result = RunProcess(NIMBRA_CLI_PATH, {"monitor", "--port", device->DevicePath()});
    });
    const bool started = testing::WaitUntil([&] { return !device->ReceivedCommands().empty(); }, 10s);
    device->Stop();
    monitor.join();
    ASSERT_TRUE(started);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_NE(result.err.find("was lost"), std::string::npos) << result.err;
}

TEST_F(MonitorCommandTest, RefusesWhatItCannotUse) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        const char* errorText;
    };
    const std::string missingFolderFile = (folder / "no" / "run.dat").string();
    const std::vector<Case> cases = {
        {"no port", {"monitor"}, 1, "--port is required"},
        {"unknown protocol", {"monitor", "--port", "x", "--protocol", "spi"}, 1, "uart, i2c10 or i2c7"},
        {"bad baud", {"monitor", "--port", "x", "--baud", "fast"}, 1, "--baud takes a whole number"},
        {"missing value", {"monitor", "--port"}, 1, "--port needs a value"},
        {"missing port",
         {"monitor", "--port", (folder / "ttyNONE").string(), "--duration", "1"},
         3,
         "The initialization of COM port was failed!!!"},
        {"record file cannot be made",
         {"monitor", "--port", "x", "--record", missingFolderFile},
         2,
         "cannot create"},
    };
    for (const Case& c : cases) {
        const auto result = RunProcess(NIMBRA_CLI_PATH, c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.errorText), std::string::npos) << c.name << ": " << result.err;
    }
}

}  // namespace
}  // namespace nimbra
