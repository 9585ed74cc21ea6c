/*
 * Provides a ConsoleSink for tests that records each Write, ApplyColour and MoveCursor call as its
 * own entry. Every method takes one mutex, so calls from several threads are all kept. The readers
 * return copies taken under that lock. MoveCursor answers with the value chosen at construction,
 * so a test can act as a console that refuses to place the cursor.
 */
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diag/console_log.h"

namespace nimbra::diag {

// Keeps every call it receives, one entry per call, so tests can see whether a write arrived whole.
class RecordingConsoleSink : public ConsoleSink {
  public:
    // Defaults to a console that accepts cursor moves.
    explicit RecordingConsoleSink(bool cursorPlaceable = true) : cursorPlaceable_(cursorPlaceable) {}

    void Write(std::string_view text) override {
        std::lock_guard lock(mutex_);
        writes_.emplace_back(text);
    }
    void ApplyColour(int foreground, int keepMask) override {
        std::lock_guard lock(mutex_);
        colours_.emplace_back(foreground, keepMask);
    }
    // The move is recorded even when refused, so tests can count attempts.
    bool MoveCursor(int column, int row) override {
        std::lock_guard lock(mutex_);
        cursorMoves_.emplace_back(column, row);
        return cursorPlaceable_;
    }

    // Returns a copy taken under the lock, so the caller reads a stable list while other threads
    // keep writing.
    std::vector<std::string> Writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    std::vector<std::pair<int, int>> Colours() const {
        std::lock_guard lock(mutex_);
        return colours_;
    }
    std::vector<std::pair<int, int>> CursorMoves() const {
        std::lock_guard lock(mutex_);
        return cursorMoves_;
    }

  private:
    const bool cursorPlaceable_;
    // mutable lets the const readers lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> writes_;
    std::vector<std::pair<int, int>> colours_;
    std::vector<std::pair<int, int>> cursorMoves_;
};

}  // namespace nimbra::diag
