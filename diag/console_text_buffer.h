#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra::diag {

// Lines the console window keeps for scrolling back.
inline constexpr std::size_t kConsoleScrollBackLines = 10000;
// Older pending lines would scroll out of the window in the same batch that shows them. Two lines are left
// for the "dropped" line and the unfinished last line, so that the window still shows the marker.
inline constexpr std::size_t kConsoleMaxPendingLines = kConsoleScrollBackLines - 2;
// A line written without a line ending can grow without a line count ever rising; this bounds it.
inline constexpr std::size_t kConsoleMaxPendingBytes = std::size_t{4} << 20;
// A new console's attributes: light grey on black.
inline constexpr int kConsoleDefaultAttributes = 0x07;

// Console text in one set of attributes (foreground in the low four bits, background in the next four).
struct ConsoleSegment {
    int attributes;
    std::string text;

    bool operator==(const ConsoleSegment&) const = default;
};

// Console text written from any thread, waiting for the window to show it in the colour that was current
// when it was written. Writers only ever wait for each other and for a Take, which hands everything over
// at once, never for the window's drawing. When the window falls behind, the oldest pending text is
// dropped and a line "… N lines dropped …" takes its place.
class ConsoleTextBuffer {
  public:
    explicit ConsoleTextBuffer(std::size_t maxPendingLines = kConsoleMaxPendingLines,
                               std::size_t maxPendingBytes = kConsoleMaxPendingBytes);

    // Text without a line ending continues on the same line with the next write. Carriage returns are
    // left out: "\r\n" is one line break, and a scrolling window cannot go back over a line anyway.
    void Append(std::string_view text);
    // Keeps the bits of the current attributes selected by keepMask and adds foreground.
    void ApplyColour(int foreground, int keepMask);
    // Everything pending, oldest first, neighbours in the same attributes joined. Only the one thread
    // that shows the text calls it: it remembers whether the text shown so far ends its line.
    std::vector<ConsoleSegment> Take();

  private:
    void AppendPiece(std::string_view piece);
    void DropOldest();
    void DropFirstLine();
    void CutPartialLine(std::size_t excess);
    void CountDroppedLine();

    const std::size_t maxPendingLines_;
    const std::size_t maxPendingBytes_;

    std::mutex mutex_;
    int attributes_ = kConsoleDefaultAttributes;
    // A segment holds at most one line ending, as its last character.
    std::deque<ConsoleSegment> pending_;
    std::size_t pendingLineEnds_ = 0;
    std::size_t pendingBytes_ = 0;
    std::size_t droppedLines_ = 0;
    // The line at the front of the pending text has already been counted as dropped (its start was cut).
    bool frontLineCounted_ = false;

    bool shownTextEndsLine_ = true;
};

}  // namespace nimbra::diag
