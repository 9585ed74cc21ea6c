#include "diag/stdout_console_sink.h"

namespace nimbra::diag {

void StdoutConsoleSink::Write(std::string_view text) {
    // The stream lock is recursive; holding it across both calls keeps a write whole against other
    // threads printing to the same stream.
    flockfile(stream_);
    std::fwrite(text.data(), 1, text.size(), stream_);
    std::fflush(stream_);
    funlockfile(stream_);
}

}  // namespace nimbra::diag
