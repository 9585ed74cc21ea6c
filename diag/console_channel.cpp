/*
 * Forwards console calls to whichever sink is installed. Every access takes the one mutex, so
 * swapping the sink never overlaps a write, colour change or cursor move already in progress.
 */
#include "diag/console_channel.h"

namespace nimbra::diag {

void ConsoleChannel::Install(ConsoleSink* sink) {
    std::lock_guard lock(mutex_);
    sink_ = sink;
}

ConsoleSink* ConsoleChannel::Installed() const {
    std::lock_guard lock(mutex_);
    return sink_;
}

void ConsoleChannel::Write(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (sink_ != nullptr) sink_->Write(text);
}

void ConsoleChannel::ApplyColour(int foreground, int keepMask) {
    std::lock_guard lock(mutex_);
    if (sink_ != nullptr) sink_->ApplyColour(foreground, keepMask);
}

bool ConsoleChannel::MoveCursor(int column, int row) {
    std::lock_guard lock(mutex_);
    // Without a sink the cursor cannot be placed, so this reports false and consults nothing.
    return sink_ != nullptr && sink_->MoveCursor(column, row);
}

}  // namespace nimbra::diag
