#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace nimbra::sim {

// Cuts the bridge board's command texts out of the received bytes. A command starts with '$' and
// ends two characters after a '#'. Bytes outside a command are skipped; a '$' before the '#' starts
// the command afresh; a control character or a text longer than any command throws the partial
// command away, so whatever arrives the parser holds at most kMaxCommandBytes.
class BridgeCommandParser {
  public:
    static constexpr std::size_t kMaxCommandBytes = 128;

    // The command this byte completes, if it completes one.
    std::optional<std::string> Feed(std::uint8_t byte);

  private:
    void Discard();

    std::string command_;
    bool collecting_ = false;
    int charactersAfterHash_ = -1;  // -1 until the '#' arrives
};

}  // namespace nimbra::sim
