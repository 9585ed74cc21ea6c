/*
 * Collects console and log text written from any thread, for tests to compare; one mutex guards
 * both strings.
 */
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "link/console_output.h"

namespace nimbra::testing {

// Keeps what was written to the console and the log, from any thread.
class RecordingOutput final : public ConsoleOutput {
  public:
    void Console(std::string_view text) override {
        std::lock_guard lock(mutex_);
        console_.append(text);
    }
    void Log(std::string_view text) override {
        std::lock_guard lock(mutex_);
        log_.append(text);
    }
    std::string ConsoleText() const {
        std::lock_guard lock(mutex_);
        // Returns a copy, so the caller reads it without holding the lock while writers carry on.
        return console_;
    }
    std::string LogText() const {
        std::lock_guard lock(mutex_);
        return log_;
    }
    // Empties both texts under one lock, so a reader never sees one cleared and the other not.
    void Clear() {
        std::lock_guard lock(mutex_);
        console_.clear();
        log_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::string console_;
    std::string log_;
};

}  // namespace nimbra::testing
