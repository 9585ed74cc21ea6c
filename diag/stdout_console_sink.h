#pragma once

#include <cstdio>
#include <string_view>

#include "diag/console_log.h"

namespace nimbra::diag {

// Console text for the command-line tool: straight to standard output (or the given stream), flushed
// after every write so it interleaves correctly with anything else the process prints. A terminal has
// no console attributes or cell cursor here, so colours are ignored and the cursor is never placed.
class StdoutConsoleSink : public ConsoleSink {
  public:
    explicit StdoutConsoleSink(std::FILE* stream = stdout) : stream_(stream) {}

    void Write(std::string_view text) override;
    void ApplyColour(int, int) override {}
    bool MoveCursor(int, int) override { return false; }

  private:
    std::FILE* stream_;
};

}  // namespace nimbra::diag
