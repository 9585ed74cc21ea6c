/*
 * Queues console text as attribute-tagged segments under one mutex until the display thread
 * collects them. Append splits text at line endings, and DropOldest then trims the queue to its
 * line and byte limits, counting what it discards. Take swaps the whole queue out, resets the
 * counters and puts a marker naming the lost lines first.
 */
#include "diag/console_text_buffer.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace nimbra::diag {
namespace {

bool EndsLine(std::string_view text) {
    return !text.empty() && text.back() == '\n';
}

bool IsCarriageReturn(char c) {
    return c == '\r';
}

// UTF-8 continuation bytes have the bit pattern 10xxxxxx; a cut must not start on one or it would
// split a character.
bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

std::string DroppedLinesMarker(std::size_t droppedLines, bool startsOwnLine) {
    // The marker must begin its own line, so a newline goes first when the text already shown
    // stopped mid-line.
    std::string marker = startsOwnLine ? "" : "\n";
    marker += "\u2026 " + std::to_string(droppedLines) + (droppedLines == 1 ? " line" : " lines") +
              " dropped \u2026\n";
    return marker;
}

}  // namespace

ConsoleTextBuffer::ConsoleTextBuffer(std::size_t maxPendingLines, std::size_t maxPendingBytes)
    : maxPendingLines_(maxPendingLines), maxPendingBytes_(maxPendingBytes) {}

void ConsoleTextBuffer::Append(std::string_view text) {
    std::lock_guard lock(mutex_);
    while (!text.empty()) {
        const std::size_t lineEnd = text.find('\n');
        // For "ab\ncd" the first piece is "ab\n" (lineEnd 2, length 3) and the second is "cd",
        // which has no line ending.
        const std::size_t pieceLength = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
        AppendPiece(text.substr(0, pieceLength));
        text.remove_prefix(pieceLength);
    }
    DropOldest();
}

void ConsoleTextBuffer::ApplyColour(int foreground, int keepMask) {
    std::lock_guard lock(mutex_);
    attributes_ = (attributes_ & keepMask) | foreground;
}

std::vector<ConsoleSegment> ConsoleTextBuffer::Take() {
    std::deque<ConsoleSegment> taken;
    std::size_t droppedLines = 0;
    int currentAttributes = 0;
    {
        std::lock_guard lock(mutex_);
        taken.swap(pending_);
        // The counters are reset in the same locked step as the swap, so writes after it start a
        // fresh count.
        droppedLines = std::exchange(droppedLines_, 0);
        pendingLineEnds_ = 0;
        pendingBytes_ = 0;
        frontLineCounted_ = false;
        currentAttributes = attributes_;
    }
    std::vector<ConsoleSegment> joined;
    if (droppedLines > 0) {
        // The marker takes the attributes current at Take time, not those of the text that was
        // dropped.
        joined.push_back({currentAttributes, DroppedLinesMarker(droppedLines, shownTextEndsLine_)});
    }
    for (ConsoleSegment& segment : taken) {
        if (!joined.empty() && joined.back().attributes == segment.attributes) {
            joined.back().text += segment.text;
        } else {
            joined.push_back(std::move(segment));
        }
    }
    // Only the one display thread calls Take, so this flag is read and written outside the lock.
    if (!joined.empty()) shownTextEndsLine_ = EndsLine(joined.back().text);
    return joined;
}

void ConsoleTextBuffer::AppendPiece(std::string_view piece) {
    const auto keptLength = static_cast<std::size_t>(
        std::count_if(piece.begin(), piece.end(), [](char c) { return !IsCarriageReturn(c); }));
    // A piece made only of carriage returns adds nothing and must not open an empty segment.
    if (keptLength == 0) return;
    // A new segment starts when the colour changed or the last segment already ends its line,
    // which keeps each segment to at most one line ending, at its end.
    if (pending_.empty() || pending_.back().attributes != attributes_ || EndsLine(pending_.back().text)) {
        pending_.push_back({attributes_, {}});
    }
    std::string& target = pending_.back().text;
    std::remove_copy_if(piece.begin(), piece.end(), std::back_inserter(target), IsCarriageReturn);
    pendingBytes_ += keptLength;
    if (EndsLine(piece)) ++pendingLineEnds_;
}

void ConsoleTextBuffer::DropOldest() {
    // Whole lines are dropped first. The byte limit drops lines only while a complete line
    // remains.
    while (pendingLineEnds_ > maxPendingLines_ ||
           (pendingBytes_ > maxPendingBytes_ && pendingLineEnds_ > 0)) {
        DropFirstLine();
    }
    // Only the unfinished line is left pending here, so its oldest bytes are cut instead.
    if (pendingBytes_ > maxPendingBytes_) CutPartialLine(pendingBytes_ - maxPendingBytes_);
}

void ConsoleTextBuffer::DropFirstLine() {
    bool lineEnded = false;
    while (!lineEnded) {
        // The first line may span several segments with different attributes; segments are popped
        // until the one ending the line is gone.
        lineEnded = EndsLine(pending_.front().text);
        pendingBytes_ -= pending_.front().text.size();
        pending_.pop_front();
    }
    --pendingLineEnds_;
    CountDroppedLine();
    // The new front line has not been cut yet, so cutting it later counts it once.
    frontLineCounted_ = false;
}

// Only called when no line ending is pending: all pending segments belong to the one unfinished line.
void ConsoleTextBuffer::CutPartialLine(std::size_t excess) {
    while (excess > 0) {
        std::string& front = pending_.front().text;
        if (front.size() <= excess) {
            excess -= front.size();
            pendingBytes_ -= front.size();
            pending_.pop_front();
            continue;
        }
        std::size_t cut = excess;
        while (cut < front.size() && IsUtf8Continuation(front[cut])) ++cut;
        front.erase(0, cut);
        pendingBytes_ -= cut;
        if (front.empty()) pending_.pop_front();
        excess = 0;
    }
    CountDroppedLine();
    // Further cuts of the same unfinished line do not count it again.
    frontLineCounted_ = true;
}

void ConsoleTextBuffer::CountDroppedLine() {
    if (!frontLineCounted_) ++droppedLines_;
}

}  // namespace nimbra::diag
