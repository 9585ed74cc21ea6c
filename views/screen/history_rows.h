#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "views/screen/history_record.h"

namespace nimbra {

// How many rows the History list keeps: at a record every 3 ms, the last five minutes or so.
inline constexpr std::size_t kHistoryRowLimit = 100'000;

// What one batch did to the rows, told the way a list model tells its views: first the removed rows, in
// the rows' order before the batch, then the inserted rows, in the order after it.
struct HistoryRowsChange {
    std::size_t removedFirst = 0;
    std::size_t removedCount = 0;
    std::size_t insertedFirst = 0;
    std::size_t insertedCount = 0;
    // The batch's rows or the dropped ones are not each in one block: read the whole list anew.
    bool reset = false;
    friend bool operator==(const HistoryRowsChange&, const HistoryRowsChange&) = default;
};

// The History list's rows in the order the list shows them: by the TIME text, latest on top. That is the
// text's order, not the clock's: after midnight "00:..." rows sort below the evening's "23:...". A row
// whose TIME equals others' goes on top of them, so every row shows its own record and the newest of a
// second is the top one. Only the newest rows are kept: past the limit the oldest received ones go.
// Adding at the top, as records of an ordinary clock do, costs O(log n); elsewhere the cost grows with
// the distance to the nearer end of the list, a move of small numbers.
class HistoryRows {
  public:
    explicit HistoryRows(std::size_t limit = kHistoryRowLimit);

    // Adds the records in the order received.
    HistoryRowsChange Add(std::vector<HistoryRecord> batch);
    void Clear();

    std::size_t Count() const { return shownOrder_.size(); }
    // Row 0 is the top row; row < Count().
    const HistoryRecord& Row(std::size_t row) const;
    std::size_t Limit() const { return limit_; }

  private:
    struct BlockTracker;

    const HistoryRecord& Numbered(std::uint64_t number) const;
    bool ShownBelow(std::uint64_t lower, std::uint64_t upper) const;
    // Drops the oldest record; its row as counted from the top.
    std::size_t DropOldest();
    // Places a new record; its row as counted from the top.
    std::size_t Place(HistoryRecord record);

    std::size_t limit_;
    // Received records, oldest first; records_[i] carries the number firstNumber_ + i.
    std::deque<HistoryRecord> records_;
    std::uint64_t firstNumber_ = 0;
    // The records' numbers in the list's order, the bottom row first, so that the usual new row, the
    // top one, is an append and the usual dropped row, the bottom one, a removal at the front.
    std::deque<std::uint64_t> shownOrder_;
};

}  // namespace nimbra
