/*
 * Rebuilds bridge commands byte by byte, keeping the partial text and the count of characters
 * after '#' between calls to Feed.
 */
#include "tools/simulator/bridge_command_parser.h"

namespace nimbra::sim {

namespace {

constexpr int kCharactersAfterHash = 2;

bool IsPrintable(std::uint8_t byte) {
    return byte >= 0x20 && byte < 0x7F;
}

}  // namespace

void BridgeCommandParser::Discard() {
    command_.clear();
    collecting_ = false;
    charactersAfterHash_ = -1;
}

std::optional<std::string> BridgeCommandParser::Feed(std::uint8_t byte) {
    const char c = static_cast<char>(byte);
    if (!IsPrintable(byte)) {
        Discard();
        return std::nullopt;
    }
    // A '$' restarts the command only before the '#'; among the two closing characters it is kept
    // as ordinary text.
    if (charactersAfterHash_ < 0 && c == '$') {
        Discard();
        collecting_ = true;
    }
    if (!collecting_) return std::nullopt;
    // A full buffer drops the partial command and this byte with it, so collecting resumes only at
    // the next '$'.
    if (command_.size() == kMaxCommandBytes) {
        Discard();
        return std::nullopt;
    }
    command_ += c;
    if (charactersAfterHash_ >= 0) {
        ++charactersAfterHash_;
    } else if (c == '#') {
        charactersAfterHash_ = 0;
    }
    // For "$SD#OK", the '#' sets the count to 0, then 'O' makes it 1 and 'K' makes it 2, so that
    // byte returns the whole text and resets the state.
    if (charactersAfterHash_ != kCharactersAfterHash) return std::nullopt;
    std::string complete = std::move(command_);
    Discard();
    return complete;
}

}  // namespace nimbra::sim
