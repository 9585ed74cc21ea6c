/*
 * Works out from the protocol mode and the run state which main-window controls are enabled and
 * which button faces they show, without touching any widgets. It also does a few small text
 * conversions for the countdown, the command line and save failures.
 */
#include "app/main_window_logic.h"

#include "link/i2c_values.h"
#include "link/run_flags.h"

namespace nimbra {

I2cPanelState I2cPanelFor(int protocolMode, bool stopped) {
    // protocolMode is cast to Protocol; a value that matches none of the cases falls through to
    // the disabled panel below, the same as UART.
    switch (static_cast<Protocol>(protocolMode)) {
        case Protocol::I2c10Bit:
            return {.sendEnabled = true,
                    .sendFaces = {assets::kSendUp, assets::kSendDown},
                    .address1Enabled = true,
                    .addresses2To5Enabled = true,
                    .readEnabled = false,
                    .writeEnabled = true};
        case Protocol::I2c7Bit:
            return {.sendEnabled = true,
                    .sendFaces = {assets::kSendUp, assets::kSendDown},
                    .address1Enabled = stopped,
                    .addresses2To5Enabled = false,
                    .readEnabled = true,
                    .writeEnabled = true};
        case Protocol::Uart:
            break;
    }
    // UART, or any unknown mode, disables the whole panel and shows SEND's down face in both
    // states.
    return {.sendEnabled = false,
            .sendFaces = {assets::kSendDown, assets::kSendDown},
            .address1Enabled = false,
            .addresses2To5Enabled = false,
            .readEnabled = false,
            .writeEnabled = false};
}

RunControlsState RunControlsFor(bool stopped) {
    return {.listsEnabled = stopped, .pauseEnabled = !stopped};
}

ProtocolControlsState ProtocolControlsFor(int protocolMode) {
    if (protocolMode == static_cast<int>(Protocol::Uart)) {
        return {.sixteenBitEnabled = false,
                .commandLineEnabled = true,
                .cmdFaces = {assets::kCmdUp, assets::kCmdDown}};
    }
    return {.sixteenBitEnabled = true,
            .commandLineEnabled = false,
            .cmdFaces = {assets::kCmdGreyed, assets::kCmdGreyed}};
}

int CountdownSecondsFromText(std::string_view text) {
    const int seconds = ParseDecimalPrefix(text);
    // "0" gives 1, and "30" gives 30.
    return seconds <= 0 ? 1 : seconds;
}

std::string CommandLineToSend(std::string_view text) {
    // "AT" becomes "AT\r"; no line feed is added.
    return std::string(text) + '\r';
}

std::string SaveFailureMessage(const SaveFailure& failure) {
    return "Settings cannot be saved to " + failure.path.string() + ": " + failure.reason +
           ".\nChanges stay in effect until NIMBRA is closed.";
}

}  // namespace nimbra
