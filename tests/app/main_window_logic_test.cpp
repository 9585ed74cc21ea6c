/*
 * Tests the window logic that needs no widgets: functions mapping the protocol mode and the run
 * state to control states, the countdown parser and the command-line terminator. Also tests
 * I2cPanel, which parses the I2C text fields into a shared I2cValues and saves each one to a
 * SettingsFile. The mode is passed as an int, as the casts from Protocol show.
 */
#include "app/main_window_logic.h"

#include <gtest/gtest.h>

#include "app/i2c_panel.h"
#include "link/run_flags.h"
#include "settings/settings_location.h"
#include "tests/support/temp_folder.h"

namespace nimbra {
namespace {

// UART disables the whole panel and shows the send button with the down face on both sides. In
// 10-bit mode the state is the same stopped or running, while in 7-bit mode the third field is
// true only while stopped.
TEST(MainWindowLogic, TheI2cPanelFollowsTheProtocolAndTheRunState) {
    struct Case {
        Protocol mode;
        bool stopped;
        I2cPanelState expected;
    };
    const FacePair sendFaces{assets::kSendUp, assets::kSendDown};
    const FacePair sendDisabled{assets::kSendDown, assets::kSendDown};
    const std::vector<Case> cases = {
        {Protocol::I2c10Bit, true, {true, sendFaces, true, true, false, true}},
        {Protocol::I2c10Bit, false, {true, sendFaces, true, true, false, true}},
        {Protocol::I2c7Bit, true, {true, sendFaces, true, false, true, true}},
        {Protocol::I2c7Bit, false, {true, sendFaces, false, false, true, true}},
        {Protocol::Uart, true, {false, sendDisabled, false, false, false, false}},
        {Protocol::Uart, false, {false, sendDisabled, false, false, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(I2cPanelFor(static_cast<int>(c.mode), c.stopped), c.expected)
            << "mode " << static_cast<int>(c.mode) << (c.stopped ? " stopped" : " running");
    }
}

// Mode 0 gives the command-line controls their normal faces; both I2C modes (1 and 2) reverse the
// two flags and grey both command faces.
TEST(MainWindowLogic, ProtocolDecidesSixteenBitAndTheCommandLine) {
    EXPECT_EQ(ProtocolControlsFor(0),
              (ProtocolControlsState{false, true, {assets::kCmdUp, assets::kCmdDown}}));
    for (int mode : {1, 2})
        EXPECT_EQ(ProtocolControlsFor(mode),
                  (ProtocolControlsState{true, false, {assets::kCmdGreyed, assets::kCmdGreyed}}));
}

// The two run states give exactly opposite flags.
TEST(MainWindowLogic, RunStateLocksTheListsAndFreesPause) {
    EXPECT_EQ(RunControlsFor(true), (RunControlsState{true, false}));
    EXPECT_EQ(RunControlsFor(false), (RunControlsState{false, true}));
}

// Leading digits are read and the rest ignored ("5x" gives 5, "007" gives 7). An empty text, zero
// or a negative number becomes 1.
TEST(MainWindowLogic, TheCountdownIsAtLeastOneSecond) {
    struct Case {
        const char* text;
        int seconds;
    };
    for (const Case& c :
         {Case{"10", 10}, Case{"0", 1}, Case{"", 1}, Case{"007", 7}, Case{"-3", 1}, Case{"5x", 5}})
        EXPECT_EQ(CountdownSecondsFromText(c.text), c.seconds) << '"' << c.text << '"';
}

TEST(MainWindowLogic, TheCommandLineEndsWithACarriageReturn) {
    EXPECT_EQ(CommandLineToSend("r"), "r\r");
    // Even an empty command sends the carriage return.
    EXPECT_EQ(CommandLineToSend(""), "\r");
}

// The settings file lives in a fresh temporary folder, so each test starts with nothing saved. The
// panel holds settings and values, which are declared before it.
class I2cPanelTest : public ::testing::Test {
  protected:
    testing::TempFolder folder;
    SettingsFile settings{folder / "nimbra.ini"};
    I2cValues values;
    I2cPanel panel{settings, values};
};

// Addresses are read as hex ("1A" gives 26, "7f" gives 127), while the read length and byte index
// are read as decimal ("16" gives 16, "3x" gives 3). Address field 0 is saved under addr_7bit and
// field 1 under addr_7bit2.
TEST_F(I2cPanelTest, FieldsAreParsedIntoTheValuesAndSavedInDecimal) {
    panel.OnAddressChanged(1, "1A");
    panel.OnAddressChanged(0, "7f");
    panel.OnReadLengthChanged("16");
    panel.OnByteIndexChanged("3x");
    EXPECT_EQ(values.addr7bit2, 26);
    EXPECT_EQ(values.addr7bit, 0x7f);
    EXPECT_EQ(values.readLength, 16);
    EXPECT_EQ(values.byteIndex, 3);
    EXPECT_EQ(settings.GetInt(kNimbraSection, "addr_7bit2", -1), 26);
    EXPECT_EQ(settings.GetInt(kNimbraSection, "addr_7bit", -1), 127);
    EXPECT_EQ(settings.GetInt(kNimbraSection, "7bitByte", -1), 16);
    EXPECT_EQ(settings.GetInt(kNimbraSection, "7bitByteIndex", -1), 3);
    EXPECT_EQ(panel.SavedTexts().addresses[1], "1a") << "the next start shows it in lower case";
}

// Both bytes are read as hex: "12" gives 0x12 = 18 and "34" gives 0x34 = 52. TakePendingWrite
// hands the pair out once; the next call gets kNoPendingWrite on both sides.
TEST_F(I2cPanelTest, SendMakesOnePendingWriteAndSavesIt) {
    panel.OnSend("12", "34");
    EXPECT_EQ(values.TakePendingWrite(), std::make_pair(0x12, 0x34));
    EXPECT_EQ(values.TakePendingWrite(), std::make_pair(kNoPendingWrite, kNoPendingWrite));
    EXPECT_EQ(settings.GetInt(kNimbraSection, "7bitWrite1", -1), 18);
    EXPECT_EQ(settings.GetInt(kNimbraSection, "7bitWrite2", -1), 52);
    EXPECT_EQ(panel.SavedTexts().write1, "12");
}

// With no settings file, the address fields show their defaults in lower-case hex.
TEST_F(I2cPanelTest, WithoutSettingsTheFieldsShowTheDefaults) {
    const I2cPanel::FieldTexts texts = panel.SavedTexts();
    EXPECT_EQ(texts.addresses, (std::array<std::string, 5>{"8e", "80", "81", "82", "83"}));
    EXPECT_EQ(texts.readLength, "8");
    EXPECT_EQ(texts.byteIndex, "0");
    EXPECT_EQ(texts.write1, "00");
    EXPECT_EQ(texts.write2, "00");
}

}  // namespace
}  // namespace nimbra
