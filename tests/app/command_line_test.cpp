/*
 * Tests ParseCommandLine, which turns a list of argument views into a CommandLine that holds
 * either the parsed StartupOptions or an error message, plus help and version flags. The fixture
 * copies owned strings into string_views just before each parse. SetUp writes a one-byte recording
 * so that options naming an existing file get past the file checks. Every test is table driven:
 * each row gives arguments and either a lambda that edits a default StartupOptions into the
 * expected one, or the exact error text. Failures print the arguments through Join.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/simulated_port.h"
#include "tests/support/temp_folder.h"

namespace nimbra {
namespace {

class CommandLineTest : public ::testing::Test {
  protected:
    // The views borrow from arguments, so the caller's vector must stay alive for the whole
    // ParseCommandLine call.
    CommandLine Parse(const std::vector<std::string>& arguments) {
        const std::vector<std::string_view> views(arguments.begin(), arguments.end());
        return ParseCommandLine(views);
    }
    // Brackets each argument so failure output keeps every argument visible: {"--port", ""} prints
    // as [--port][], and "array screen" stays one item.
    static std::string Join(const std::vector<std::string>& arguments) {
        std::string text;
        for (const std::string& argument : arguments) text += "[" + argument + "]";
        return text;
    }

    // Declared before recording: members initialise in declaration order, and recording's path is
    // built from folder.
    testing::TempFolder folder;
    const std::string recording = (folder / "run.dat").string();
    // Gives the --play and bare-file cases an existing regular file; the missing.dat and folder
    // cases below rely on this file being the only one in the folder.
    void SetUp() override { testing::WriteBytes(recording, {0x01}); }
};

// Each case starts from a default StartupOptions, and its lambda sets only the fields the
// arguments should change. Comparing the whole struct then proves that no other field moved, and
// the empty argument list must give exactly the defaults.
TEST_F(CommandLineTest, EachOptionSetsOnlyItsOwnChoice) {
    struct Case {
        std::vector<std::string> arguments;
        // Sets the expected choices on options left as they are without arguments.
        std::function<void(StartupOptions&)> expect;
    };
    // Baud rates become indexes into the rate list named in the --baud error below: 9600 is entry
    // 0, 57600 entry 4, 115200 entry 6 and 500000 entry 10. The word "sim" becomes
    // SimulatedPort::kPortName, and any other port text is kept as given.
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
             // Views keep the order given, and "data" is ViewKind::Channel: "array,screen,data"
             // gives Array, Screen, Channel.
             o.views = {ViewKind::Array, ViewKind::Screen, ViewKind::Channel};
         }},
        {{"--view=data,data"}, [](StartupOptions& o) { o.views = {ViewKind::Channel}; }},
        {{"--view", "array,tuning"},
         [](StartupOptions& o) {
             // The next row's "data,data" collapses to one Channel, so a view kind appears only
             // once.
             o.views = {ViewKind::Array, ViewKind::Tuning};
         }},
        {{"--run", "--pause-after", "0"},
         [](StartupOptions& o) {
             // 0 is the lowest accepted pause, and it needs --run to be present.
             o.run = true;
             o.pauseAfterSeconds = 0;
         }},
        {{"--pause-after=86400", "--run"},
         [](StartupOptions& o) {
             // --pause-after may come before --run, because the dependency is checked over all the
             // arguments; 86400 is the highest accepted value (86401 is refused below).
             o.run = true;
             o.pauseAfterSeconds = 86400;
         }},
        {{"--graphs", "all"},
         [](StartupOptions& o) {
             // --graphs on its own also opens the data view; "all" lists every channel index from
             // 0 to kGraphChannelCount - 1.
             o.views = {ViewKind::Channel};
             for (int channel = 0; channel < kGraphChannelCount; ++channel) o.graphs.push_back(channel);
         }},
        {{"--graphs", "1,3,5-8"},
         [](StartupOptions& o) {
             o.views = {ViewKind::Channel};
             // Channel numbers count from 1 on the command line and from 0 in the options:
             // "1,3,5-8" gives 1→0, 3→2 and 5..8→4..7.
             o.graphs = {0, 2, 4, 5, 6, 7};
         }},
        {{"--view", "array", "--graphs=32,2,2-3,7-7"},
         [](StartupOptions& o) {
             o.views = {ViewKind::Array, ViewKind::Channel};
             // "32,2,2-3,7-7" gives 31, 1, 1, 2 and 6, which come back sorted without duplicates
             // as {1, 2, 6, 31}. A range like 7-7 is a single channel, and Channel is appended
             // after the Array already asked for.
             o.graphs = {1, 2, 6, 31};
         }},
        {{"--graphs", "1", "--view", "screen,data"},
         [](StartupOptions& o) {
             // --graphs came first, so Channel is listed before Screen, and the "data" in --view
             // does not add it a second time.
             o.views = {ViewKind::Channel, ViewKind::Screen};
             o.graphs = {0};
         }},
        {{"--play", recording, "--at", "250"},
         [this](StartupOptions& o) {
             o.playFile = recording;
             // A plain number is a frame number, so PlayStart's first field is false.
             o.playAt = StartupOptions::PlayStart{false, 250};
         }},
        {{"--at=1", "--play", recording},
         [this](StartupOptions& o) {
             // --at may come before the --play it belongs to.
             o.playFile = recording;
             o.playAt = StartupOptions::PlayStart{false, 1};
         }},
        {{"--play", recording, "--speed", "paint", "--at", "18446744073709551615"},
         [this](StartupOptions& o) {
             o.playFile = recording;
             // The largest 64-bit unsigned value is accepted as a frame; one more is refused in
             // MistakesAreRefusedWithTheReason.
             o.playAt = StartupOptions::PlayStart{false, 18446744073709551615u};
             o.playSpeed = ReplaySpeed::AsFastAsViewsPaint;
         }},
        {{"--quit-after", "30"}, [](StartupOptions& o) { o.quitAfterSeconds = 30; }},
        {{"--quit-after=2.5", "--latency-report", "latency.json"},
         [](StartupOptions& o) {
             // Seconds for --quit-after may be fractional.
             o.quitAfterSeconds = 2.5;
             o.latencyReport = "latency.json";
         }},
        {{"--latency-report=-", "--quit-after", "1000000"},
         [](StartupOptions& o) {
             // With the = form, "-" is read as the value rather than as an option; 1000000 is the
             // highest accepted number of seconds.
             o.quitAfterSeconds = 1'000'000;
             o.latencyReport = "-";
         }},
        {{"--view", "screen", "--baud", "57600", "--run", "--protocol", "i2c7", "--port", "sim"},
         [](StartupOptions& o) {
             // Options in any order, each setting its own field: 57600 is baud index 4.
             o.port = SimulatedPort::kPortName;
             o.protocolMode = 2;
             o.baudIndex = 4;
             o.run = true;
             o.views = {ViewKind::Screen};
         }},
    };
    // Every row must parse with no error and without asking for help or the version.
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

// Times are m:ss or m:ss.mmm and are stored in microseconds: 1:05.250 is 65 s + 250 ms =
// 65,250,000. A shorter fraction is read as leading digits, so .25 is 250 ms and .2 is 200 ms.
// Minutes are not limited to 59: 90:00 is 5,400,000,000.
TEST_F(CommandLineTest, PlayStartsAtAFrameOrATimeAtAnySpeed) {
    struct Case {
        std::string at;
        bool isTime;
        std::uint64_t value;
    };
    const Case atCases[] = {
        {"1", false, 1},
        {"250", false, 250},
        {"0:00", true, 0},
        {"0:43", true, 43'000'000},
        {"1:05", true, 65'000'000},
        {"1:05.250", true, 65'250'000},
        {"1:05.25", true, 65'250'000},
        {"1:05.2", true, 65'200'000},
        {"1:05.007", true, 65'007'000},
        {"0:59.999", true, 59'999'000},
        {"00:01", true, 1'000'000},
        {"90:00", true, 5'400'000'000},
    };
    for (const Case& c : atCases) {
        const CommandLine parsed = Parse({"--play", recording, "--at", c.at});
        EXPECT_EQ(parsed.error, "") << c.at;
        // The extra parentheses keep the brace list's comma from splitting the macro's arguments.
        EXPECT_EQ(parsed.options.playAt, (StartupOptions::PlayStart{c.isTime, c.value})) << c.at;
    }
    const std::pair<std::string, ReplaySpeed> speedCases[] = {
        {"0.25", ReplaySpeed::Quarter},
        {"0.5", ReplaySpeed::Half},
        {"1", ReplaySpeed::One},
        {"2", ReplaySpeed::Two},
        {"4", ReplaySpeed::Four},
        {"8", ReplaySpeed::Eight},
        {"paint", ReplaySpeed::AsFastAsViewsPaint},
    };
    // The --speed= form is used here, so the same word table is checked through the attached-value
    // syntax.
    for (const auto& [text, speed] : speedCases) {
        const CommandLine parsed = Parse({"--play", recording, "--speed=" + text});
        EXPECT_EQ(parsed.error, "") << text;
        EXPECT_EQ(parsed.options.playSpeed, speed) << text;
    }
}

TEST_F(CommandLineTest, MistakesAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // missing.dat is never created inside the folder, so it gives the "No such file" texts, while
    // the folder path itself gives the "is a folder" texts.
    const std::string folderPath = folder.Path().string();
    const std::string missing = (folder / "missing.dat").string();
    // A bare argument that does not start with "-" is taken as a recording, so "sim" fails as a
    // file rather than as a port. An option directly followed by another option, or given with an
    // empty "=" value, counts as having no value. Each option may appear once, a bare recording
    // counts as --play, and --pause-after, --at, --speed and --latency-report are refused without
    // the option they belong to.
    const std::vector<Case> cases = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--frobnicate=1"}, "unknown option '--frobnicate'"},
        {{"-p", "sim"}, "unknown option '-p'"},
        {{"sim"}, "cannot play 'sim': No such file or directory"},
        {{missing}, "cannot play '" + missing + "': No such file or directory"},
        {{folderPath}, "cannot play '" + folderPath + "': it is a folder"},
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
         "--view takes data, screen, array and tuning, several separated by commas, not 'graph'"},
        {{"--view", "array,"},
         "--view takes data, screen, array and tuning, several separated by commas, not ''"},
        {{"--view", "array screen"},
         "--view takes data, screen, array and tuning, several separated by commas, not 'array screen'"},
        {{"--pause-after", "5"}, "--pause-after belongs to --run: it pauses the run started there"},
        {{"--run", "--pause-after", "86401"},
         "--pause-after takes whole seconds from 0 to 86400, not '86401'"},
        {{"--run", "--pause-after", "1.5"}, "--pause-after takes whole seconds from 0 to 86400, not '1.5'"},
        {{"--run", "--pause-after", "-1"}, "--pause-after takes whole seconds from 0 to 86400, not '-1'"},
        {{"--graphs"}, "--graphs needs a value"},
        {{"--graphs", "all", "--graphs", "1"}, "--graphs is given more than once"},
        {{"--play", missing}, "--play cannot open '" + missing + "': No such file or directory"},
        {{"--play", folderPath}, "--play needs a recording, and '" + folderPath + "' is a folder"},
        {{recording, recording}, "unexpected argument '" + recording + "'"},
        {{recording, "--play", recording}, "--play is given more than once"},
        {{"--run", recording},
         "--run and --play cannot be used together: a recording plays only while no run is on"},
        {{"--run", "--play", recording},
         "--run and --play cannot be used together: a recording plays only while no run is on"},
        {{"--at", "10"}, "--at belongs to --play: it says how the recording given there plays"},
        {{"--speed", "2", "--port", "sim"},
         "--speed belongs to --play: it says how the recording given there plays"},
        {{"--play", recording, "--at"}, "--at needs a value"},
        {{"--play", recording, "--speed", "--at", "3"}, "--speed needs a value"},
        {{"--play", recording, "--at", "1", "--at", "2"}, "--at is given more than once"},
        {{"--play", recording, "--speed", "3"},
         "--speed takes 0.25, 0.5, 1, 2, 4, 8 or paint (as fast as the views paint), not '3'"},
        {{"--play", recording, "--speed", "x2"},
         "--speed takes 0.25, 0.5, 1, 2, 4, 8 or paint (as fast as the views paint), not 'x2'"},
        {{"--play", recording, "--speed", ".5"},
         "--speed takes 0.25, 0.5, 1, 2, 4, 8 or paint (as fast as the views paint), not '.5'"},
        {{"--latency-report", "latency.json"},
         "--latency-report belongs to --quit-after: the report is written as the program quits"},
        {{"--latency-report=", "--quit-after", "3"}, "--latency-report needs a value"},
        {{"--quit-after"}, "--quit-after needs a value"},
        {{"--quit-after", "--run"}, "--quit-after needs a value"},
        {{"--quit-after", "1", "--quit-after", "2"}, "--quit-after is given more than once"},
    };
    // The whole message is compared, so any change to the wording must be made here as well.
    for (const Case& c : cases) EXPECT_EQ(Parse(c.arguments).error, c.error) << Join(c.arguments);
    // The message names the first bad item: "1,,2" and "1," report the empty item, and "all,3"
    // reports "all", which must stand alone.
    const std::string graphsError =
        "--graphs takes all, or channel numbers from 1 to 32 and ranges such as 5-8, separated by commas, "
        "not ";
    const std::vector<std::pair<std::string, std::string>> badGraphs = {
        {"0", "0"},     {"33", "33"}, {"8-5", "8-5"}, {"1,,2", ""},       {"1,", ""}, {"all,3", "all"},
        {"ALL", "ALL"}, {"-3", "-3"}, {"3-", "3-"},   {"1-2-3", "1-2-3"}, {"x", "x"}, {"1 2", "1 2"}};
    for (const auto& [list, item] : badGraphs)
        EXPECT_EQ(Parse({"--graphs", list}).error, graphsError + "'" + item + "'") << list;
    const std::string quitAfterError =
        "--quit-after takes a number of seconds above 0 and up to 1000000 (e.g. 30 or 2.5), not ";
    // Zero, signs, surrounding spaces, unit suffixes, inf, nan, exponent and hex forms are all
    // refused, and 1000000.5 is above the cap.
    for (const std::string seconds :
         {"0", "0.0", "-1", "-0.5", "abc", "2s", " 5", "5 ", "inf", "nan", "1000000.5", "1e7", "0x10"})
        EXPECT_EQ(Parse({"--quit-after", seconds}).error, quitAfterError + "'" + seconds + "'") << seconds;
    // A frame number must be at least 1, unsigned and without sign, and must fit 64 bits. Seconds
    // take exactly two digits below 60, so "1:5", "1:60" and "1:005" are refused. The fraction
    // takes one to three digits, and "1000000001:00" has too many minutes.
    const std::string atError =
        "--at takes a frame number counting from 1 (e.g. 250) or a time into the recording as m:ss or "
        "m:ss.mmm (e.g. 1:05 or 1:05.250), not ";
    const std::vector<std::string> badStarts = {
        "0",      "-3",      "+3",    "1e3",  "12x",     " 5",           "18446744073709551616",
        "1:5",    "1:60",    "1:005", ":05",  "1:",      "1:05.",        "1:05.1234",
        "1:05.x", "1:05:07", "a:05",  "1,05", "1:05.-1", "1000000001:00"};
    for (const std::string& at : badStarts)
        EXPECT_EQ(Parse({"--play", recording, "--at", at}).error, atError + "'" + at + "'") << at;
}

// The desktop entry and file managers hand the recording over alone: it plays as with --play.
TEST_F(CommandLineTest, ABareFileIsTheRecordingToPlay) {
    // A bare recording followed by --at and --speed must give the same options as the --play form.
    const CommandLine bare = Parse({recording, "--at", "3", "--speed", "2"});
    ASSERT_EQ(bare.error, "");
    EXPECT_EQ(bare.options, Parse({"--play", recording, "--at", "3", "--speed", "2"}).options);
    EXPECT_EQ(bare.options.playFile, recording);
}

// --help or -h anywhere sets only helpWanted and --version sets only versionWanted, with no error,
// even after an unknown option. --help also wins over --version.
TEST_F(CommandLineTest, HelpOrVersionAnywhereWinsOverEverythingElse) {
    struct Case {
        std::vector<std::string> arguments;
        bool help;
        bool version;
    };
    // "--port --help" still asks for help: the option is not swallowed as the port's value.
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
