/*
 * Builds the bridge's command texts in one form: a prefix, comma-separated hexadecimal numbers,
 * then a terminator. Each public function fixes the prefix and terminator and passes its arguments
 * on in order.
 */
#include "link/bridge_commands.h"

#include <cstdio>
#include <initializer_list>

namespace nimbra {

namespace {

constexpr int kModelCode = 0x0092;

// prefix, then the numbers separated by commas, then the terminator.
std::string Command(const char* prefix, std::initializer_list<int> numbers, const char* terminator) {
    std::string text = prefix;
    bool first = true;
    for (int number : numbers) {
        char digits[16];
        // "%4.4x" zero-pads to at least four lower-case digits, so 7 becomes 0007. A negative
        // number, once cast to unsigned, prints in full width: -1 becomes ffffffff.
        std::snprintf(digits, sizeof digits, "%4.4x", static_cast<unsigned>(number));
        if (!first) text += ',';
        text += digits;
        first = false;
    }
    return text + terminator;
}

}  // namespace

// Only model index 0 has a code. Model 0 yields "$SD,0092#O%", and any other index yields no
// command.
std::optional<std::string> SetDeviceCommand(int modelIndex) {
    if (modelIndex != 0) return std::nullopt;
    return Command("$SD,", {kModelCode}, "#O%");
}

// With kBridgeStatusRun this yields "$set_status,0007#OK".
std::string SetStatusCommand(int status) {
    return Command("$set_status,", {status}, "#OK");
}

std::string DeviceAddressCommand(int address) {
    return Command("$QVdevAddr,", {address}, "#OK");
}

// The five addresses are written in the order given, for example
// "$QV52,0010,0011,0012,0013,0014#QV" for 0x10 to 0x14.
std::string Read10BitCommand(int address1, int address2, int address3, int address4, int address5) {
    return Command("$QV52,", {address1, address2, address3, address4, address5}, "#QV");
}

std::string Read7BitCommand(int readLength) {
    return Command("$QV7bit,", {readLength}, "#OK");
}

std::string Write10BitCommand(int address, int write1, int write2) {
    return Command("$QV10wbit,", {address, write1, write2}, "#QV");
}

std::string Write7BitCommand(int write1, int write2) {
    return Command("$QV7wbit,", {write1, write2}, "#OK");
}

}  // namespace nimbra
