/*
 * Answers each complete bridge command according to its name. "QV52" and "QV7bit" reply with the
 * touch and array layouts for the finger play at the given script time. Five setup names are
 * simply acknowledged, and any other command gets the unknown-command reply.
 */
#include "tools/simulator/bridge_responder.h"

#include <array>

#include "tools/simulator/bridge_replies.h"
#include "tools/simulator/gesture_script.h"

namespace nimbra::sim {

namespace {

// The name of a command is the text between its '$' and its first ',' or '#'.
std::string_view CommandName(std::string_view command) {
    if (command.starts_with('$')) command.remove_prefix(1);
    // "$QV52,1#AB" gives "QV52" and "$SD#OK" gives "SD"; a text with neither ',' nor '#' is taken
    // whole, because substr stops at the end when find returns npos.
    return command.substr(0, command.find_first_of(",#"));
}

}  // namespace

BridgeResponder::BridgeResponder(const SimulatorOptions& options)
    : array_(options.columns, options.rows, options.sampleWidth, options.seed, options.noiseAmplitude,
             options.noisyNode),
      options_(options) {}

std::string BridgeResponder::ReplyTo(std::string_view command, std::chrono::nanoseconds scriptTime) {
    static constexpr std::array<std::string_view, 5> kAcknowledged = {"SD", "set_status", "QVdevAddr",
                                                                      "QV10wbit", "QV7wbit"};
    const std::string_view name = CommandName(command);
    if (name == "QV52") return TouchLayoutReply(FingersAt(options_, scriptTime));
    // The array is rendered with the same fingers the touch reply would report at this script
    // time.
    if (name == "QV7bit") return ArrayLayoutReply(array_.Render(FingersAt(options_, scriptTime)));
    for (std::string_view acknowledged : kAcknowledged) {
        if (name == acknowledged) return std::string(kAcknowledgementReply);
    }
    return std::string(kUnknownCommandReply);
}

}  // namespace nimbra::sim
