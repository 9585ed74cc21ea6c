/*
 * The process-wide output forwards each call unchanged to the matching diag console, log or colour
 * function.
 */
#include "link/console_output.h"

#include "diag/console_log.h"

namespace nimbra {

void ProcessConsoleOutput::Console(std::string_view text) {
    diag::WriteConsole(text);
}
void ProcessConsoleOutput::Log(std::string_view text) {
    diag::WriteLog(text);
}
void ProcessConsoleOutput::Colour(int foreground, int keepMask) {
    diag::ApplyConsoleColour(foreground, keepMask);
}

}  // namespace nimbra
