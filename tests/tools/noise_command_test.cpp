/*
 * Checks the noise command, its CSV and PNG outputs, and the export command by running them on
 * recordings written into a temporary folder, then reading back the exit code, the printed text
 * and the files left behind. Exit code 0 is a pass and 1 a fail, both reported on standard output;
 * 2 means the input or the arguments are unusable, and is reported on standard error. A fake
 * device lets the live path be tested: it writes the same recordings where the command asks for
 * them, so its report can be compared with a run on files. Several tests also count the folder's
 * entries, to prove that a refused run leaves no file or folder behind.
 */
#include "tools/noise/noise_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/frame_format.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/noise_test_recording.h"
#include "tools/noise/export_command.h"

namespace nimbra {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testing::CommandResult;
using testing::Recording;
using testing::RunCommand;

// Each test gets a fresh temporary folder holding an idle and a touched recording of the same 2 ×
// 2 window, whose columns the array numbers 1 and 2.
class NoiseCommandTest : public ::testing::Test {
  protected:
    // The CSV test below shows what the idle recording gives: baselines 100, 200, 300 and 400,
    // node (0, 1) swinging 4 peak-to-peak, node (0, 2) by 2, and the second row not at all.
    NoiseCommandTest() {
        testing::SwingingRecording().Save(idle);
        // The finger rests on (0, 1): +50 there, +10 beside it.
        Recording().Frame({150, 210, 300, 400}).Frame({150, 210, 300, 400}).Save(touched);
    }
    // Turns a file name into its full path inside this test's folder.
    std::string Path(const std::string& name) const { return (folder / name).string(); }

    // Declared before idle and touched, because members are initialised in declaration order and
    // their initialisers call Path, which reads folder.
    testing::TempFolder folder;
    std::string idle = Path("idle.dat");
    std::string touched = Path("touched.dat");
};

// Each case gives the arguments, the exit code and a piece of text that must turn up in the output
// that goes with that code.
TEST_F(NoiseCommandTest, ExitCodeGivesTheVerdictAndFailingNodesAreListed) {
    // Holds a message record only, so it has no frame with array samples.
    Recording().Message("no array here").Save(folder / "empty.dat");
    // A 2 × 1 window, which differs from the idle recording's 2 × 2 window.
    Recording().Frame({1, 2}, 2, 1).Save(folder / "other.dat");
    // Caught mid-stream: samples read with an assumed geometry first, then the device's own.
    Recording()
        .SamplesOnly({7, 7})
        .SamplesOnly({9, 9})
        .Frame({100, 200, 300, 400})
        .SamplesOnly({100, 201, 300, 400})
        .Save(folder / "late.dat");
    // Samples with no geometry record anywhere, so the array's size is never given.
    Recording().SamplesOnly({100, 200, 300, 400}).Save(folder / "headless.dat");
    // Three bytes that make no frame at all.
    testing::WriteBytes(folder / "garbage.dat", Bytes{0x55, 0x66, 0x77});
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        // The output searched is chosen by the exit code in the loop below.
        const char* text;  // in standard output for 0 and 1, in standard error for 2
    };
    // Worked numbers: node (0, 1) swings 4, so --max-noise 4 passes and 3 fails, the limit
    // counting as a pass; its SNR is 50 / 2 = 12.5, so --min-snr 12.5 passes and 13 fails;
    // late.dat keeps its two frames after the geometry record, whose samples differ by 1 at one
    // node, so --max-noise 1 passes.
    const std::vector<Case> cases = {
        {{idle}, 0, "idle frames: 4 used of 4 with array samples"},
        {{idle, "--max-noise", "4"}, 0, "PASS: all 4 nodes"},
        // Two frames with the same samples are two frames.
        {{idle, "--touch", touched}, 0, "touched frames: 2 used of 2 with array samples"},
        {{idle, "--max-noise", "3"},
         1,
         "FAIL: 1 of 4 nodes\n  row 0 column 1: noise 4 peak-to-peak above 3\n"},
        {{idle, "--touch", touched, "--min-snr", "12.5"}, 0, "PASS"},
        {{idle, "--touch", touched, "--min-snr", "13"}, 1, "  row 0 column 1: SNR 12.50 below 13\n"},
        {{idle, "--skip", "3", "--frames", "1", "--max-noise", "0"},
         0,
         "1 used of 4 with array samples, 3 skipped"},
        {{Path("late.dat"), "--max-noise", "1"},
         0,
         "idle frames: 2 used of 2 with array samples; 2 more left out: recorded before the stream gave its "
         "geometry\n"},
        {{Path("missing.dat")}, 2, "cannot open idle recording"},
        {{Path("headless.dat")}, 2, "never say the array's geometry"},
        {{Path("empty.dat")}, 2, "no frames with array samples in"},
        {{Path("garbage.dat")}, 2, "holds no frame: is it a recording?"},
        {{idle, "--skip", "4"}, 2, "--skip passes all 4 array frames"},
        {{idle, "--touch", Path("other.dat")}, 2, "the touched recording's geometry (16-bit, window 2 × 1"},
        {{idle, "--touch", Path("missing.dat")}, 2, "cannot open touched recording"},
        {{idle, "--min-snr", "3"}, 2, "--min-snr needs touched frames"},
        {{idle, "--frames", "0"}, 2, "--frames takes a whole number from 1"},
        {{idle, "--loud"}, 2, "unexpected argument '--loud'"},
        {{}, 2, "give the idle recording, or --port"},
        {{"--max-noise", "3"}, 2, "give the idle recording, or --port"},
        {{idle, "--port", "/dev/ttyUSB0"}, 2, "give an idle recording or --port, not both"},
        {{idle, "--touch-live"}, 2, "they need --port"},
        {{idle, "--duration", "5"}, 2, "they need --port"},
        {{idle, "--save", Path("run")}, 2, "they need --port"},
        {{idle, "--baud", "500000"}, 2, "they need --port"},
        {{"--port", "/dev/ttyUSB0", "--touch", touched, "--touch-live"}, 2, "choose one"},
        {{"--port", "/dev/ttyUSB0", "--protocol", "i2c7"}, 2, "the bridge modes record none"},
        {{"--port", "/dev/ttyUSB0", "--min-snr", "3"}, 2, "--min-snr needs touched frames"},
        {{"--port", "/dev/ttyUSB0", "--duration", "0"}, 2, "--duration takes"},
    };
    // EXPECT rather than ASSERT, so one failing case does not hide the ones after it.
    for (const Case& c : cases) {
        const CommandResult result = RunCommand(testing::RunNoiseOnFiles, c.arguments);
        // Error text goes to standard error only for exit code 2; passes and fails are reported on
        // standard output.
        const std::string& where = c.exitCode == 2 ? result.err : result.out;
        EXPECT_EQ(result.exitCode, c.exitCode) << ::testing::PrintToString(c.arguments) << result.err;
        EXPECT_NE(where.find(c.text), std::string::npos) << ::testing::PrintToString(c.arguments) << "\n"
                                                         << result.out << result.err;
    }
}

// Stands in for the device: writes the test's recordings where the command asks for them.
class FakeDevice {
  public:
    // Keeps the paths of the recordings to hand over in place of a live capture.
    FakeDevice(const std::string& idle, const std::string& touched) : idle_(idle), touched_(touched) {}

    // Records each request; on success copies the idle recording, and the touched one when asked
    // for, to the files the command named, then returns no error.
    std::optional<std::string> operator()(const cli::LiveRecording& recording) {
        asked.push_back(recording);
        // A set failure is returned before anything is written, so the command gets no files to
        // measure.
        if (failure) return failure;
        std::filesystem::copy_file(idle_, recording.idleFile);
        if (recording.touched) std::filesystem::copy_file(touched_, recording.touchedFile);
        return std::nullopt;
    }

    // Every request the command made, in order, so a test can check the port, speed, length and
    // file names it chose.
    std::vector<cli::LiveRecording> asked;
    // When set, the error text every later request returns.
    std::optional<std::string> failure;

  private:
    std::string idle_;
    std::string touched_;
};

// The live path must print exactly what a run on the same files prints, and must remove its
// recordings unless --save names where to keep them.
TEST_F(NoiseCommandTest, FromADeviceTheRecordingsAreMeasuredAsFilesAndKeptOnlyWhenAskedFor) {
    FakeDevice device(idle, touched);
    // std::ref makes every call go to this very device, so its asked list and failure stay visible
    // to the test.
    const auto run = [&](const std::vector<std::string>& arguments) {
        return RunCommand([&](auto views) { return cli::RunNoise(views, std::ref(device)); }, arguments);
    };
    // The reference output: the same two recordings measured as files.
    const std::string fromFiles = RunCommand(testing::RunNoiseOnFiles, {idle, "--touch", touched}).out;

    CommandResult result =
        run({"--port", "ttyUSB3", "--baud", "500000", "--touch-live", "--duration", "2.5"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Byte for byte equal, so measuring recordings from a device differs in nothing from measuring
    // files.
    EXPECT_EQ(result.out, fromFiles);
    ASSERT_EQ(device.asked.size(), 1u);
    const cli::LiveRecording& asked = device.asked[0];
    EXPECT_EQ(asked.port.port, "ttyUSB3");
    EXPECT_EQ(asked.port.baudRate, 500000);
    EXPECT_EQ(asked.durationSeconds, 2.5);
    EXPECT_TRUE(asked.touched);
    // The recordings went into a folder of their own, which is gone once the run is over.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(asked.idleFile).parent_path()))
        << "recordings nobody asked to keep are removed";

    // --save gives a prefix: the idle recording is kept as "<prefix>-idle.dat" in place of a
    // temporary file.
    result = run({"--port", "ttyUSB3", "--save", Path("run")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // No --duration was given here.
    EXPECT_EQ(device.asked.back().durationSeconds, 10) << "the default length of each part";
    EXPECT_FALSE(device.asked.back().touched);
    EXPECT_EQ(device.asked.back().idleFile, Path("run-idle.dat"));
    // Without --touch-live no touched file is asked for.
    EXPECT_TRUE(device.asked.back().touchedFile.empty());
    EXPECT_TRUE(std::filesystem::exists(Path("run-idle.dat")));

    // The device's error text reaches the user as the reason the run is unusable.
    device.failure = "the port is in use by another program";
    result = run({"--port", "ttyUSB3"});
    EXPECT_EQ(result.exitCode, 2);
    // Prefixed with the command's name, with nothing printed as a report.
    EXPECT_EQ(result.err, "nimbra-cli noise: the port is in use by another program\n");
    EXPECT_EQ(result.out, "");
}

// The CSV lists every node, not just failing ones, and the run leaves no file besides the CSV.
TEST_F(NoiseCommandTest, CsvFileHoldsEveryNodeAndNothingElseIsLeftBehind) {
    const std::string csv = Path("noise.csv");
    const CommandResult result =
        RunCommand(testing::RunNoiseOnFiles, {idle, "--touch", touched, "--csv", csv});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Worked row: node (0, 1) has baseline 100, noise 4 peak-to-peak and 2 RMS, signal 150 − 100 =
    // 50, SNR 50 / 2 = 12.5, 20 × log10(12.5) = 21.94 dB; nodes with zero noise leave both SNR
    // fields empty.
    EXPECT_EQ(testing::ReadText(csv),
              "row,column,baseline,noise_pp,noise_rms,signal,snr,snr_db\n"
              "0,1,100.000,4,2.000,50.000,12.500,21.94\n"
              "0,2,200.000,2,1.000,10.000,5.000,13.98\n"
              "1,1,300.000,0,0.000,0.000,,\n"
              "1,2,400.000,0,0.000,0.000,,\n");
    // The idle and touched recordings and the CSV, nothing more.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 3);
}

// A CSV that cannot be opened makes the run unusable.
TEST_F(NoiseCommandTest, ACsvThatCannotBeWrittenIsUnusableAndLeavesNoFile) {
    const CommandResult result =
        RunCommand(testing::RunNoiseOnFiles, {idle, "--csv", Path("no-such-folder/noise.csv")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("cannot write"), std::string::npos) << result.err;
    // Only the two recordings: neither the missing folder nor a report file was created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);
}

// Frame numbers count every record in the file, so the message is number 2 and has no row; sample
// columns are named after the first frame's window, and the later 2 × 1 frame fills just the first
// two of them.
TEST_F(NoiseCommandTest, ExportWritesOneNamedRowPerArrayOrTouchFrame) {
    Recording()
        .Frame({1, -2, 3, 4})
        .Message("skipped")
        .Touch({{10, 20, 30}, {40, 50, 60}})
        .Frame({5, 6}, 2, 1)
        .Save(folder / "mixed.dat");
    const std::string csv = Path("export.csv");
    const CommandResult result = RunCommand(cli::RunExport, {Path("mixed.dat"), "--csv", csv});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::string noPoints;
    // Three empty x, y and z fields for each touch point a row does not fill.
    for (int point = 0; point < kMaxTouchPoints; ++point) noPoints += ",,,";
    std::string header =
        "frame,sample_width,columns,rows,column_offset,row_offset,window_columns,window_rows,touch_count";
    for (int point = 1; point <= kMaxTouchPoints; ++point) {
        const std::string n = std::to_string(point);
        header += ",x" + n + ",y" + n + ",z" + n;
    }
    // Column names use the array's numbering: this window starts at column 1 and row 0.
    header += ",r0c1,r0c2,r1c1,r1c2\n";
    // An array row leaves touch_count and every point empty; the touch row leaves the geometry
    // empty, fills two points and pads the remaining points with the empty fields that
    // noPoints.substr(6) leaves.
    const std::string expected = header + "1,2,4,3,1,0,2,2," + noPoints + ",1,-2,3,4\n" +  //
                                 "3,,,,,,,,2,10,20,30,40,50,60" + noPoints.substr(6) + "\n" +
                                 "4,2,4,3,1,0,2,1," + noPoints + ",5,6\n";
    EXPECT_EQ(testing::ReadText(csv), expected);
}

// Missing files, recordings with nothing to export, and a missing or valueless --csv are all
// refused with exit code 2.
TEST_F(NoiseCommandTest, ExportRefusesUnusableInput) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* errorText;
    };
    Recording().Message("nothing").Save(folder / "empty.dat");
    const std::vector<Case> cases = {
        {{Path("missing.dat"), "--csv", Path("out.csv")}, 2, "cannot open"},
        {{Path("empty.dat"), "--csv", Path("out.csv")}, 2, "no frames with array samples or touch reports"},
        {{idle}, 2, "--csv OUT is needed"},
        {{idle, "--csv"}, 2, "--csv needs a value"},
    };
    for (const Case& c : cases) {
        const CommandResult result = RunCommand(cli::RunExport, c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << ::testing::PrintToString(c.arguments);
        EXPECT_NE(result.err.find(c.errorText), std::string::npos) << result.err;
    }
    // None of the refused runs created the output file.
    EXPECT_FALSE(std::filesystem::exists(folder / "out.csv"));
    // The idle and touched recordings and empty.dat, nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 3);
}

// Samples read before the first geometry record make the whole export refused, whether the CSV
// already exists or not.
TEST_F(NoiseCommandTest, ExportRefusesSamplesReadWithAGuessedGeometryAndLeavesTheCsvAlone) {
    // Begun while a device streamed: the samples come before any geometry record.
    Recording().SamplesOnly({1, 2, 3, 4}).Frame({5, 6, 7, 8}).Save(folder / "midstream.dat");
    const std::string kept = Path("kept.csv");
    // An existing file whose bytes must survive the refused export untouched.
    testing::WriteBytes(kept, Bytes{'o', 'l', 'd', '\n', 0xFF});
    for (const std::string& csv : {kept, Path("new.csv")}) {
        const CommandResult result = RunCommand(cli::RunExport, {Path("midstream.dat"), "--csv", csv});
        EXPECT_EQ(result.exitCode, 2) << csv;
        EXPECT_NE(result.err.find("begin before it says the array's geometry"), std::string::npos)
            << result.err;
        EXPECT_EQ(result.out, "") << csv;
    }
    // The earlier contents are still there, so a refused run never opened the file for writing.
    EXPECT_EQ(testing::ReadBytes(kept), (Bytes{'o', 'l', 'd', '\n', 0xFF}));
    EXPECT_FALSE(std::filesystem::exists(Path("new.csv")));
    // The two fixture recordings, midstream.dat and kept.csv.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 4)
        << "nothing left beside";

    // A touch report needs no geometry; the samples after the geometry record are read with it.
    Recording().Touch({{1, 2, 3}}).Frame({5, 6, 7, 8}).Save(folder / "touch-first.dat");
    const CommandResult result =
        RunCommand(cli::RunExport, {Path("touch-first.dat"), "--csv", Path("new.csv")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

}  // namespace
}  // namespace nimbra
