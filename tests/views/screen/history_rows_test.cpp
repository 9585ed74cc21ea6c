/*
 * Checks HistoryRows, the list of records behind the history view. Rows are sorted by their TIME
 * text, latest first, with a later-received record on top of others of the same TIME. Past the
 * limit, the oldest received records go, wherever they stand. Add takes a batch and returns a
 * HistoryRowsChange naming one removed range and one inserted range, or reset when the change is
 * not two such ranges. Because TIME compares as text, rows from just after midnight sort below the
 * evening's. A randomised test rebuilds the expected list on its own and replays every change on a
 * copy.
 */
#include "views/screen/history_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace nimbra;

namespace {

// A record told apart from others of the same TIME by its X.
HistoryRecord At(const std::string& time, int id) {
    // X carries the id, so rows that share a TIME can be told apart and ShownIds can read them
    // back.
    return {time, "1", std::to_string(id), "0", "Touch", "Draw"};
}

std::vector<std::string> ShownIds(const HistoryRows& rows) {
    std::vector<std::string> ids;
    // Ids from the top row down.
    for (std::size_t row = 0; row < rows.Count(); ++row) ids.push_back(rows.Row(row).x);
    return ids;
}

}  // namespace

namespace nimbra {

// Declared in nimbra so that argument-dependent lookup finds it for HistoryRowsChange, and failed
// comparisons print the ranges instead of raw bytes.
void PrintTo(const HistoryRowsChange& change, std::ostream* out) {
    *out << "removed " << change.removedCount << " from row " << change.removedFirst << ", inserted "
         << change.insertedCount << " from row " << change.insertedFirst << (change.reset ? ", reset" : "");
}

}  // namespace nimbra

struct OrderCase {
    const char* name;
    std::vector<HistoryRecord> received;
    std::vector<std::string> shownIds;
};

void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << c.name;
}

class HistoryRowsOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(HistoryRowsOrderTest, ShowsTheRowsInTheListsOrder) {
    // Alone, one by one and all in one batch, the rows end up in the same order.
    HistoryRows oneByOne;
    // Each braced record is a batch of one.
    for (const HistoryRecord& record : GetParam().received) oneByOne.Add({record});
    EXPECT_EQ(ShownIds(oneByOne), GetParam().shownIds);
    HistoryRows batched;
    batched.Add(GetParam().received);
    EXPECT_EQ(ShownIds(batched), GetParam().shownIds);
}

// Second case traced: the three 10:00:02 records go above the two 10:00:01 ones, and within each
// TIME the later received goes higher, giving 4, 2, 1 and then 5, 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryRowsOrderTest,
    ::testing::Values(OrderCase{"LatestTimeOnTop",
                                {At("10:00:01", 1), At("10:00:03", 2), At("10:00:02", 3)},
                                {"2", "3", "1"}},
                      OrderCase{"EqualTimeGoesOnTopOfTheEarlierOnes",
                                {At("10:00:02", 1), At("10:00:02", 2), At("10:00:01", 3), At("10:00:02", 4),
                                 At("10:00:01", 5)},
                                {"4", "2", "1", "5", "3"}},
                      // The list sorts the TIME text: the records after midnight go below the evening's.
                      OrderCase{"AfterMidnightSortsBelowTheEvening",
                                {At("23:59:58", 1), At("23:59:59", 2), At("00:00:00", 3), At("00:00:00", 4),
                                 At("00:00:01", 5)},
                                {"2", "1", "5", "4", "3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HistoryRows, KeepsTheNewestReceivedRowsPastTheLimit) {
    // A limit of 3 makes the dropping visible with a handful of records.
    HistoryRows rows(3);
    rows.Add({At("23:59:58", 1), At("23:59:59", 2), At("00:00:00", 3)});
    // The oldest received row goes, wherever it is shown: here in the middle.
    rows.Add({At("00:00:01", 4)});
    // Records 1 to 4 have been received, so 1 goes; by TIME text the rest read 23:59:59 (2),
    // 00:00:01 (4), 00:00:00 (3).
    EXPECT_EQ(ShownIds(rows), (std::vector<std::string>{"2", "4", "3"}));
    // Adding 5 and 6 drops 2 and 3, the oldest received, leaving 4, 5 and 6 with the latest TIME
    // on top.
    rows.Add({At("00:00:02", 5), At("00:00:03", 6)});
    EXPECT_EQ(ShownIds(rows), (std::vector<std::string>{"6", "5", "4"}));
    // A batch larger than the list keeps its own newest.
    rows.Add({At("00:00:04", 7), At("00:00:05", 8), At("00:00:06", 9), At("00:00:07", 10)});
    // Only 8, 9 and 10 of the batch of four fit; 7 and every earlier row go.
    EXPECT_EQ(ShownIds(rows), (std::vector<std::string>{"10", "9", "8"}));
}

TEST(HistoryRows, HoldsAHundredThousandRows) {
    HistoryRows rows;
    EXPECT_EQ(rows.Limit(), kHistoryRowLimit);
    std::vector<HistoryRecord> batch;
    // All the records share one TIME, so the newest sits on top. The batch is five over the limit,
    // so ids 0 to 4 are dropped, leaving the last id at row 0 and id 5 at the bottom.
    for (int id = 0; id < static_cast<int>(kHistoryRowLimit) + 5; ++id) batch.push_back(At("10:00:00", id));
    rows.Add(std::move(batch));
    ASSERT_EQ(rows.Count(), kHistoryRowLimit);
    EXPECT_EQ(rows.Row(0).x, std::to_string(kHistoryRowLimit + 4));
    EXPECT_EQ(rows.Row(kHistoryRowLimit - 1).x, "5");
}

TEST(HistoryRows, ClearEmptiesTheListAndLaterRecordsFillItAgain) {
    HistoryRows rows(2);
    rows.Add({At("10:00:00", 1), At("10:00:01", 2)});
    rows.Clear();
    EXPECT_EQ(rows.Count(), 0u);
    // Three records into a limit of 2 keep the newest two; that their TIMEs are earlier than the
    // cleared rows does not matter once the list is empty.
    rows.Add({At("09:00:00", 3), At("09:00:01", 4), At("09:00:02", 5)});
    EXPECT_EQ(ShownIds(rows), (std::vector<std::string>{"5", "4"}));
}

// before is added first to set the list up; change is what Add must return for batch. Fields left
// out of the designated initialisers keep their defaults.
struct ChangeCase {
    const char* name;
    std::size_t limit;
    std::vector<HistoryRecord> before;
    std::vector<HistoryRecord> batch;
    HistoryRowsChange change;
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class HistoryRowsChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(HistoryRowsChangeTest, TellsWhichRowsWentAndCame) {
    HistoryRows rows(GetParam().limit);
    rows.Add(GetParam().before);
    // removedFirst counts rows of the list before the change and insertedFirst rows of the list
    // after it, as the random test's replay erases first and then inserts.
    EXPECT_EQ(rows.Add(GetParam().batch), GetParam().change);
}

// OnTopDroppingTheBottom traced: with limit 3 the list shows 3, 2, 1, and adding 4 and 5 drops
// received 1 and 2 at rows 2 and 1, so rows 1 and 2 go and the new rows take rows 0 and 1. In
// ScatteredRowsReset the list becomes 3, 2, 4, 1, so the new rows sit at rows 0 and 2, not in one
// run, and only reset can describe it.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryRowsChangeTest,
    ::testing::Values(
        ChangeCase{"OnTop",
                   10,
                   {At("10:00:00", 1), At("10:00:01", 2)},
                   {At("10:00:01", 3), At("10:00:02", 4)},
                   {.insertedFirst = 0, .insertedCount = 2}},
        ChangeCase{"OnTopDroppingTheBottom",
                   3,
                   {At("10:00:00", 1), At("10:00:01", 2), At("10:00:02", 3)},
                   {At("10:00:03", 4), At("10:00:04", 5)},
                   {.removedFirst = 1, .removedCount = 2, .insertedFirst = 0, .insertedCount = 2}},
        // Rows received with falling times: the oldest is the top one, the next below it.
        ChangeCase{"DroppingDownwards",
                   2,
                   {At("10:00:02", 1), At("10:00:01", 2)},
                   {At("10:00:03", 3), At("10:00:04", 4)},
                   {.removedFirst = 0, .removedCount = 2, .insertedFirst = 0, .insertedCount = 2}},
        ChangeCase{"BelowTheEvening",
                   10,
                   {At("23:59:58", 1), At("23:59:59", 2), At("00:00:00", 3)},
                   {At("00:00:01", 4), At("00:00:01", 5)},
                   {.insertedFirst = 2, .insertedCount = 2}},
        // The evening's oldest rows are the lowest of the evening, just above the night's.
        ChangeCase{"BelowTheEveningDroppingItsOldest",
                   4,
                   {At("23:59:57", 1), At("23:59:58", 2), At("23:59:59", 3), At("00:00:00", 4)},
                   {At("00:00:01", 5), At("00:00:02", 6)},
                   {.removedFirst = 1, .removedCount = 2, .insertedFirst = 1, .insertedCount = 2}},
        ChangeCase{"BatchLargerThanTheList",
                   2,
                   {At("10:00:00", 1)},
                   {At("10:00:01", 2), At("10:00:02", 3), At("10:00:03", 4)},
                   {.removedFirst = 0, .removedCount = 1, .insertedFirst = 0, .insertedCount = 2}},
        ChangeCase{"ScatteredRowsReset",
                   10,
                   {At("10:00:00", 1), At("10:00:03", 2)},
                   {At("10:00:05", 3), At("10:00:01", 4)},
                   {.reset = true}},
        ChangeCase{"ScatteredDropsReset",
                   3,
                   {At("10:00:00", 1), At("10:00:02", 2), At("10:00:01", 3)},
                   {At("10:00:03", 4), At("10:00:04", 5)},
                   {.reset = true}}),
    [](const auto& info) { return std::string(info.param.name); });

// Random times from a few seconds, batches of random sizes: the rows always equal the newest received
// records sorted by TIME (newest first within a TIME), and replaying each told change on a copy of the
// list gives the same list.
TEST(HistoryRows, FollowsTheListsRulesAndTellsEveryChangeForRandomBatches) {
    // A small limit against batches of up to 25 records means some batches overflow the list on
    // their own, and some batches are empty.
    constexpr std::size_t kLimit = 20;
    // Four TIMEs on both sides of midnight give many ties and exercise the text ordering.
    const std::vector<std::string> times = {"00:00:00", "00:00:01", "23:59:58", "23:59:59"};
    // A fixed seed, so a failing round recurs on every run.
    std::mt19937 random(7);
    HistoryRows rows(kLimit);
    std::vector<HistoryRecord> received;
    std::vector<HistoryRecord> replayed;
    int nextId = 0;
    for (int round = 0; round < 500; ++round) {
        std::vector<HistoryRecord> batch(std::uniform_int_distribution<std::size_t>(0, 25)(random));
        for (HistoryRecord& record : batch) {
            record =
                At(times[std::uniform_int_distribution<std::size_t>(0, times.size() - 1)(random)], nextId++);
        }
        received.insert(received.end(), batch.begin(), batch.end());
        const HistoryRowsChange change = rows.Add(batch);

        // Expected rows, built on their own: the last limit records received, reversed so the
        // newest come first, then stable-sorted by TIME text descending, which keeps newest-first
        // among equal TIMEs.
        std::vector<HistoryRecord> expected(
            received.end() - static_cast<std::ptrdiff_t>(std::min(received.size(), kLimit)), received.end());
        std::reverse(expected.begin(), expected.end());
        std::stable_sort(expected.begin(), expected.end(),
                         [](const HistoryRecord& a, const HistoryRecord& b) { return a.time > b.time; });
        std::vector<HistoryRecord> shown;
        for (std::size_t row = 0; row < rows.Count(); ++row) shown.push_back(rows.Row(row));
        ASSERT_EQ(shown, expected) << "round " << round;

        // A reset names no ranges, so the replay simply takes the new list.
        if (change.reset) {
            replayed = shown;
            continue;
        }
        // Replays the change: erase the removed range by the old list's positions, then insert the
        // new rows one by one at their final positions, read from rows.
        const auto removed = replayed.begin() + static_cast<std::ptrdiff_t>(change.removedFirst);
        replayed.erase(removed, removed + static_cast<std::ptrdiff_t>(change.removedCount));
        for (std::size_t row = change.insertedFirst; row < change.insertedFirst + change.insertedCount;
             ++row) {
            replayed.insert(replayed.begin() + static_cast<std::ptrdiff_t>(row), rows.Row(row));
        }
        ASSERT_EQ(replayed, shown) << "round " << round;
        // Every inserted row must come from this batch, whose ids are the last batch.size() handed
        // out.
        ASSERT_TRUE(std::all_of(
            replayed.begin() + static_cast<std::ptrdiff_t>(change.insertedFirst),
            replayed.begin() + static_cast<std::ptrdiff_t>(change.insertedFirst + change.insertedCount),
            [&](const HistoryRecord& record) {
                return std::stoi(record.x) >= nextId - static_cast<int>(batch.size());
            }))
            << "round " << round;
    }
}
