#pragma once

#include <array>
#include <string>
#include <string_view>

#include "assets/face_numbers.h"
#include "settings/save_failure.h"

namespace nimbra {

// What the main window shows and allows, worked out from the run state and the protocol, apart from
// the widgets that show it.

inline constexpr std::array<const char*, 11> kBaudRates = {
    "9600", "19200", "31250", "38400", "57600", "62500", "115200", "125000", "128000", "256000", "500000"};
inline constexpr std::array<const char*, 3> kProtocolNames = {"UART", "I2C(10BIT)", "I2C(7BIT)"};
inline constexpr std::array<const char*, 1> kModelNames = {"NIMBRA"};

struct FacePair {
    int up = 0;
    int down = 0;
    bool operator==(const FacePair&) const = default;
};

struct I2cPanelState {
    bool sendEnabled = false;
    FacePair sendFaces;
    bool address1Enabled = false;
    bool addresses2To5Enabled = false;
    bool readEnabled = false;  // the READ and hidden sIndex fields
    bool writeEnabled = false;
    bool operator==(const I2cPanelState&) const = default;
};

// Which I2C fields can be used in this protocol, while running (stopped false) or not.
I2cPanelState I2cPanelFor(int protocolMode, bool stopped);

struct RunControlsState {
    bool listsEnabled = false;  // port, protocol, baud and model lists
    bool pauseEnabled = false;
    bool operator==(const RunControlsState&) const = default;
};

RunControlsState RunControlsFor(bool stopped);

struct ProtocolControlsState {
    bool sixteenBitEnabled = false;
    bool commandLineEnabled = false;  // the command line and CMD
    FacePair cmdFaces;
    bool operator==(const ProtocolControlsState&) const = default;
};

ProtocolControlsState ProtocolControlsFor(int protocolMode);

// The Timer edit's seconds: the text read as a decimal number, and 1 when that is 0 or less.
int CountdownSecondsFromText(std::string_view text);

// The command line as it goes to the device: its text and a carriage return.
std::string CommandLineToSend(std::string_view text);

// What the user is told when a setting cannot be saved: where, why, and that the program goes on.
std::string SaveFailureMessage(const SaveFailure& failure);

}  // namespace nimbra
