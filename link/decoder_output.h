#pragma once

#include <string_view>

namespace nimbra {

// Where the decoder's console lines and log lines go.
class DecoderOutput {
  public:
    virtual ~DecoderOutput() = default;
    virtual void Console(std::string_view text) = 0;
    virtual void Log(std::string_view text) = 0;
};

// The process's console and log file.
class DiagnosticsOutput final : public DecoderOutput {
  public:
    void Console(std::string_view text) override;
    void Log(std::string_view text) override;
};

}  // namespace nimbra
