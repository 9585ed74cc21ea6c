#include "app/command_line.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/simulated_port.h"
#include "tests/support/temp_folder.h"

namespace nimbra {
namespace {

class CommandLineTest : public ::testing::Test {
  protected:
    CommandLine Parse(const std::vector<std::string>& arguments) {
        const std::vector<std::string_view> views(arguments.begin(), arguments.end());
        return ParseCommandLine(views);
    }
    static std::string Join(const std::vector<std::string>& arguments) {
        std::string text;
        for (const std::string& argument : arguments) text += "[" + argument + "]";
        return text;
    }

    testing::TempFolder folder;
    const std::string recording = (folder / "run.dat").string();
    void SetUp() override { testing::WriteBytes(recording, {0x01}); }
};

TEST_F(CommandLineTest, EachOptionSetsOnlyItsOwnChoice) {
    struct Case {
        std::vector<std::string> arguments;
        // Sets the expected choices on options left as they are without arguments.
        std::function<void(StartupOptions&)> expect;
    };
    const std::vector<Case> cases = {
        {{}, [](StartupOptions&) {}},
        {{"--port", "sim"}, [](StartupOptions& o) { o.port = SimulatedPort::kPortName; }},
        {{"--port", "/dev/pts/3"}, [](StartupOptions& o) { o.port = "/dev/pts/3"; }},
        {{"--port=ttyUSB0"}, [](StartupOptions& o) { o.port = "ttyUSB0"; }},
        {{"--protocol", "uart"}, [](StartupOptions& o) { o.protocolMode = 0; }},
        {{"--protocol=i2c10"}, [](StartupOptions& o) { o.protocolMode = 1; }},
        {{"--protocol", "i2c7"}, [](StartupOptions& o) { o.protocolMode = 2; }},
        {{"--baud", "9600"}, [](StartupOptions& o) { o.baudIndex = 0; }},
        {{"--baud", "115200"}, [](StartupOptions& o) { o.baudIndex = 6; }},
        {{"--baud", "500000"}, [](StartupOptions& o) { o.baudIndex = 10; }},
        {{"--run"}, [](StartupOptions& o) { o.run = true; }},
        {{"--play", recording}, [this](StartupOptions& o) { o.playFile = recording; }},
        {{"--view", "array"}, [](StartupOptions& o) { o.views = {ViewKind::Array}; }},
        {{"--view", "array,screen,data"},
         [](StartupOptions& o) {
             o.views = {ViewKind::Array, ViewKind::Screen, ViewKind::Channel};
         }},
        {{"--view=data,data"}, [](StartupOptions& o) { o.views = {ViewKind::Channel}; }},
        {{"--view", "screen", "--baud", "57600", "--run", "--protocol", "i2c7", "--port", "sim"},
         [](StartupOptions& o) {
             o.port = SimulatedPort::kPortName;
             o.protocolMode = 2;
             o.baudIndex = 4;
             o.run = true;
             o.views = {ViewKind::Screen};
         }},
    };
    for (const Case& c : cases) {
        const CommandLine parsed = Parse(c.arguments);
        EXPECT_EQ(parsed.error, "") << Join(c.arguments);
        EXPECT_FALSE(parsed.helpWanted) << Join(c.arguments);
        EXPECT_FALSE(parsed.versionWanted) << Join(c.arguments);
        StartupOptions expected;
        c.expect(expected);
        EXPECT_EQ(parsed.options, expected) << Join(c.arguments);
    }
}

TEST_F(CommandLineTest, MistakesAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const std::string folderPath = folder.Path().string();
    const std::string missing = (folder / "missing.dat").string();
    const std::vector<Case> cases = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--frobnicate=1"}, "unknown option '--frobnicate'"},
        {{"-p", "sim"}, "unknown option '-p'"},
        {{"sim"}, "unexpected argument 'sim'"},
        {{"--port"}, "--port needs a value"},
        {{"--port", "--run"}, "--port needs a value"},
        {{"--port="}, "--port needs a value"},
        {{"--port", "sim", "--port", "fake0"}, "--port is given more than once"},
        {{"--run", "--run"}, "--run is given more than once"},
        {{"--run=yes"}, "--run takes no value"},
        {{"--protocol", "spi"}, "--protocol takes uart, i2c10 or i2c7, not 'spi'"},
        {{"--protocol", "UART"}, "--protocol takes uart, i2c10 or i2c7, not 'UART'"},
        {{"--baud", "115201"},
         "--baud takes one of the baud list's rates, 9600, 19200, 31250, 38400, 57600, 62500, 115200, "
         "125000, 128000, 256000 or 500000, not '115201'"},
        {{"--view", "graph"},
         "--view takes data, screen and array, several separated by commas, not 'graph'"},
        {{"--view", "array,"}, "--view takes data, screen and array, several separated by commas, not ''"},
        {{"--view", "array screen"},
         "--view takes data, screen and array, several separated by commas, not 'array screen'"},
        {{"--play", missing}, "--play cannot open '" + missing + "': No such file or directory"},
        {{"--play", folderPath}, "--play needs a recording, and '" + folderPath + "' is a folder"},
        {{"--run", "--play", recording},
         "--run and --play cannot be used together: a recording plays only while no run is on"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.arguments).error, c.error) << Join(c.arguments);
}

TEST_F(CommandLineTest, HelpOrVersionAnywhereWinsOverEverythingElse) {
    struct Case {
        std::vector<std::string> arguments;
        bool help;
        bool version;
    };
    const std::vector<Case> cases = {
        {{"--help"}, true, false},
        {{"-h"}, true, false},
        {{"--port", "sim", "--help"}, true, false},
        {{"--bogus", "-h"}, true, false},
        {{"--port", "--help"}, true, false},
        {{"--version"}, false, true},
        {{"--run", "--version"}, false, true},
        {{"--bogus", "--version"}, false, true},
        {{"--port", "--version"}, false, true},
        {{"--version", "--help"}, true, false},
    };
    for (const Case& c : cases) {
        const CommandLine parsed = Parse(c.arguments);
        EXPECT_EQ(parsed.helpWanted, c.help) << Join(c.arguments);
        EXPECT_EQ(parsed.versionWanted, c.version) << Join(c.arguments);
        EXPECT_EQ(parsed.error, "") << Join(c.arguments);
    }
}

}  // namespace
}  // namespace nimbra
