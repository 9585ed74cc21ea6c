#include "views/screen/history_rows.h"

#include <algorithm>
#include <iterator>

namespace nimbra {

// Follows a run of single-row changes and whether they make one block of rows.
struct HistoryRows::BlockTracker {
    std::size_t first = 0;
    std::size_t count = 0;
    bool oneBlock = true;

    // A row removed at `row` of the list as it is now; the block is counted in the list before the
    // first removal.
    void Removed(std::size_t row) {
        const std::size_t before = row < first ? row : row + count;
        if (count == 0) {
            first = before;
        } else if (before + 1 == first) {
            first = before;
        } else if (before != first + count) {
            oneBlock = false;
        }
        ++count;
    }
    // A row inserted at `row` of the list as it is now, after the insertion.
    void Inserted(std::size_t row) {
        if (count == 0) {
            first = row;
        } else if (row < first || row > first + count) {
            oneBlock = false;
        }
        ++count;
    }
};

HistoryRows::HistoryRows(std::size_t limit) : limit_(std::max<std::size_t>(limit, 1)) {}

HistoryRowsChange HistoryRows::Add(std::vector<HistoryRecord> batch) {
    // Records that would be dropped again within this batch never enter.
    const std::size_t skipped = batch.size() > limit_ ? batch.size() - limit_ : 0;
    const std::size_t entering = batch.size() - skipped;
    const std::size_t total = records_.size() + entering;
    const std::size_t dropped = total > limit_ ? total - limit_ : 0;

    BlockTracker removed;
    for (std::size_t i = 0; i < dropped; ++i) removed.Removed(DropOldest());
    BlockTracker inserted;
    for (auto record = batch.begin() + static_cast<std::ptrdiff_t>(skipped); record != batch.end();
         ++record) {
        inserted.Inserted(Place(std::move(*record)));
    }
    if (!removed.oneBlock || !inserted.oneBlock) return {.reset = true};
    return {.removedFirst = removed.first,
            .removedCount = removed.count,
            .insertedFirst = inserted.first,
            .insertedCount = inserted.count};
}

void HistoryRows::Clear() {
    firstNumber_ += records_.size();
    records_.clear();
    shownOrder_.clear();
}

const HistoryRecord& HistoryRows::Row(std::size_t row) const {
    return Numbered(shownOrder_[shownOrder_.size() - 1 - row]);
}

const HistoryRecord& HistoryRows::Numbered(std::uint64_t number) const {
    return records_[static_cast<std::size_t>(number - firstNumber_)];
}

bool HistoryRows::ShownBelow(std::uint64_t lower, std::uint64_t upper) const {
    const std::string& lowerTime = Numbered(lower).time;
    const std::string& upperTime = Numbered(upper).time;
    return lowerTime < upperTime || (lowerTime == upperTime && lower < upper);
}

std::size_t HistoryRows::DropOldest() {
    const auto oldest =
        std::lower_bound(shownOrder_.begin(), shownOrder_.end(), firstNumber_,
                         [this](std::uint64_t a, std::uint64_t b) { return ShownBelow(a, b); });
    const auto fromBottom = static_cast<std::size_t>(oldest - shownOrder_.begin());
    const std::size_t row = shownOrder_.size() - 1 - fromBottom;
    shownOrder_.erase(oldest);
    records_.pop_front();
    ++firstNumber_;
    return row;
}

std::size_t HistoryRows::Place(HistoryRecord record) {
    const std::uint64_t number = firstNumber_ + records_.size();
    records_.push_back(std::move(record));
    // The newest record is above every row of an equal TIME, so only the TIME decides where it goes.
    const std::string& time = records_.back().time;
    auto place = shownOrder_.end();
    if (!shownOrder_.empty() && time < Numbered(shownOrder_.back()).time) {
        place =
            std::upper_bound(shownOrder_.begin(), shownOrder_.end(), time,
                             [this](const std::string& t, std::uint64_t n) { return t < Numbered(n).time; });
    }
    const auto fromBottom = static_cast<std::size_t>(place - shownOrder_.begin());
    shownOrder_.insert(place, number);
    return shownOrder_.size() - 1 - fromBottom;
}

}  // namespace nimbra
