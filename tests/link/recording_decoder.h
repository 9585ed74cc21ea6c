#pragma once

#include <string>
#include <string_view>

#include "link/console_output.h"

namespace nimbra::testing {

// Keeps what the decoder wrote, for comparison.
class RecordingOutput final : public ConsoleOutput {
  public:
    void Console(std::string_view text) override { console.append(text); }
    void Log(std::string_view text) override { log.append(text); }

    std::string console;
    std::string log;
};

}  // namespace nimbra::testing
