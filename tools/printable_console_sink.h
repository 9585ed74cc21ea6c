#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "diag/console_log.h"
#include "diag/stdout_console_sink.h"

namespace nimbra::cli {

// The text as a terminal can show it: printable ASCII as it is, a line end (LF, or CR LF) as a line
// end, and every other byte as an escape (\t, \r, \xNN), with the backslash itself doubled so that
// an escape is never ambiguous.
std::string PrintableText(std::string_view text);

// Console text for a terminal. What the device sends reaches the console lines unchanged (a bridge
// reply is whatever arrived), and raw control or non-ASCII bytes would move the cursor, switch the
// terminal's modes or show as garbage; they are printed as escapes instead.
//
// The run's notice that it waits for the device is no line of the device's: with a notices stream it
// goes there (standard error), so that standard output holds only what the device said.
class PrintableConsoleSink final : public diag::ConsoleSink {
  public:
    explicit PrintableConsoleSink(std::FILE* stream = stdout, std::FILE* notices = nullptr)
        : out_(stream), notices_(notices ? notices : stream) {}

    void Write(std::string_view text) override {
        (text == kWaitNotice ? notices_ : out_).Write(PrintableText(text));
    }
    void ApplyColour(int, int) override {}
    bool MoveCursor(int, int) override { return false; }

    static constexpr std::string_view kWaitNotice = " Please wait !!\n";

  private:
    diag::StdoutConsoleSink out_;
    diag::StdoutConsoleSink notices_;
};

}  // namespace nimbra::cli
