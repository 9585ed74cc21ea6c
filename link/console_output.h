#pragma once

#include <string_view>

namespace nimbra {

// Where the link's console lines, log lines and console colours go.
class ConsoleOutput {
  public:
    virtual ~ConsoleOutput() = default;
    virtual void Console(std::string_view text) = 0;
    virtual void Log(std::string_view text) = 0;
    // Foreground colour added to the kept bits of the current console attributes.
    virtual void Colour(int, int) {}
};

// The process's console and log file.
class ProcessConsoleOutput final : public ConsoleOutput {
  public:
    void Console(std::string_view text) override;
    void Log(std::string_view text) override;
    void Colour(int foreground, int keepMask) override;
};

}  // namespace nimbra
