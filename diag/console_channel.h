#pragma once

#include <mutex>
#include <string_view>

#include "diag/console_log.h"

namespace nimbra::diag {

// One installed console sink and the lock that keeps its calls whole. Every call to the sink holds
// the lock, so replacing the sink waits for a call in progress and the old sink can be destroyed as
// soon as Install returns.
class ConsoleChannel {
  public:
    void Install(ConsoleSink* sink);
    ConsoleSink* Installed() const;
    void Write(std::string_view text);
    void ApplyColour(int foreground, int keepMask);
    bool MoveCursor(int column, int row);

  private:
    mutable std::mutex mutex_;
    ConsoleSink* sink_ = nullptr;
};

}  // namespace nimbra::diag
