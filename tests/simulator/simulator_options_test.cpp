/*
 * Checks OptionsProblem against a table of option sets: a usable set must give an empty string,
 * and any other set must give a message on a single line. Three lambdas start from default options
 * and change only the fields each case is about, so every row differs from the defaults in one
 * respect.
 */
#include "tools/simulator/simulator_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace nimbra::sim {
namespace {

TEST(OptionsProblem, AcceptsWhatFitsAFrameOrAReplyAndRefusesTheRest) {
    struct Case {
        const char* name;
        SimulatorOptions options;
        bool usable;
    };
    // Changes only the array shape, the sample width and the touch mode, and leaves every other
    // field at its default.
    const auto uart = [](int columns, int rows, int width, bool touch3D) {
        SimulatorOptions options;
        options.columns = columns;
        options.rows = rows;
        options.sampleWidth = width;
        options.touch3D = touch3D;
        return options;
    };
    // Changes the protocol to Bridge and the array shape.
    const auto bridge = [](int columns, int rows) {
        SimulatorOptions options;
        options.protocol = SimulatorProtocol::Bridge;
        options.columns = columns;
        options.rows = rows;
        return options;
    };
    // Changes only the frame rate and the byte rate.
    const auto withRate = [](int framesPerSecond, int bytesPerSecond) {
        SimulatorOptions options;
        options.framesPerSecond = framesPerSecond;
        options.bytesPerSecond = bytesPerSecond;
        return options;
    };
    // Each limit is tested in pairs that cross it by a single cell. For example, 59 × 17 = 1003 is
    // usable and 4 × 251 = 1004 is not. Likewise 9 × 223 = 2007 against 8 × 251 = 2008, and 4 ×
    // 187 = 748 against 7 × 107 = 749.
    const std::vector<Case> cases = {
        {"defaults", SimulatorOptions{}, true},
        {"32 x 18, 16-bit, 3D", uart(32, 18, 2, true), true},
        {"largest 16-bit 3D array (1003 cells)", uart(59, 17, 2, true), true},
        {"one cell more than a 16-bit 3D frame holds", uart(4, 251, 2, true), false},
        {"16-bit 2D, 1005 cells", uart(5, 201, 2, false), true},
        {"one cell more than a 16-bit 2D frame holds", uart(19, 53, 2, false), false},
        {"largest 8-bit 3D array (2007 cells)", uart(9, 223, 1, true), true},
        {"one cell more than an 8-bit 3D frame holds", uart(8, 251, 1, true), false},
        {"largest array a bridge reply holds (748 cells)", bridge(4, 187), true},
        {"one cell more than a bridge reply holds", bridge(7, 107), false},
        {"no columns", uart(0, 13, 2, false), false},
        {"more columns than a geometry record holds", uart(256, 1, 1, false), false},
        {"sample width 3", uart(21, 13, 3, false), false},
        {"no frames", withRate(0, 0), false},
        {"fastest rate", withRate(kMaxFramesPerSecond, 0), true},
        {"too fast", withRate(kMaxFramesPerSecond + 1, 0), false},
        {"500000-baud line", withRate(100, 50000), true},
        {"negative byte rate", withRate(100, -1), false},
    };
    for (const Case& c : cases) {
        const std::string problem = OptionsProblem(c.options);
        // Prints the returned message with the case name, so a failing row shows why the options
        // were refused or that no reason was given.
        EXPECT_EQ(problem.empty(), c.usable) << c.name << ": " << problem;
        // A refusal must fit on one line, however it is displayed.
        EXPECT_EQ(problem.find('\n'), std::string::npos) << c.name;
    }
}

}  // namespace
}  // namespace nimbra::sim
