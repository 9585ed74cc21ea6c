#pragma once

#include <optional>
#include <string>

namespace nimbra {

class Demo_9;

// --quit-after and --latency-report: after `seconds` the event loop ends, as a signal ends it, with exit
// code 0, once the views' latencies are written to `reportFile` when one is given; a report that cannot
// be written is said on standard error, nothing of it is left, and the exit code is 2.
void QuitAfter(Demo_9& window, double seconds, std::optional<std::string> reportFile);

}  // namespace nimbra
