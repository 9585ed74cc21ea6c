/*
 * Sends each console line to diag::WriteConsole and each log line to diag::WriteLog, unchanged.
 */
#include "link/decoder_output.h"

#include "diag/console_log.h"

namespace nimbra {

void DiagnosticsOutput::Console(std::string_view text) {
    diag::WriteConsole(text);
}
void DiagnosticsOutput::Log(std::string_view text) {
    diag::WriteLog(text);
}

}  // namespace nimbra
