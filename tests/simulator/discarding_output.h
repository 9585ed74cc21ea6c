#pragma once

#include <string_view>

#include "link/console_output.h"

namespace nimbra::sim::testing {

// The decoder's console and log lines are not what these tests look at.
class DiscardingOutput final : public ConsoleOutput {
  public:
    void Console(std::string_view) override {}
    void Log(std::string_view) override {}
};

}  // namespace nimbra::sim::testing
