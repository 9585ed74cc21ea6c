// What the History list costs with its 100 000 rows, records made as the screen view makes them (one
// every 3 ms, so about 333 of each TIME, the clock's second):
//   HistoryRowsAppend/B        100 000 records into empty rows, in batches of B (1; 6, what arrives
//                              between two screen refreshes);
//   HistoryRowsAppendFull/B    100 000 more records into rows already full: each drops the oldest;
//   HistoryRowsAfterMidnight/B the same into a full list of the evening's rows with the night's records,
//                              which go below the evening's: the worst place for a new row;
//   HistoryDialogFill          100 000 records handed to the window, shown in the list as one batch,
//                              then the window rendered offscreen once;
//   HistoryDialogBatch/S       the window's list full, 6 records handed and shown: the GUI thread's work
//                              per screen refresh while a finger is down, with the window hidden (S = 0:
//                              the model and the view's bookkeeping) or shown (S = 1: and its repaint).
// The window's batch timer is set to 0 here, so that the figures hold the work, not the wait for it.
#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QImage>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "views/screen/history_dialog.h"
#include "views/screen/history_rows.h"

namespace nimbra {
namespace {

constexpr int kRecords = 100'000;
constexpr int kRecordsPerSecond = 333;

std::string Time(int hour, int second) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, (second / 60) % 60, second % 60);
    return text;
}

// kRecords records from hour:00:00 on, as a touch of two fingers gives them.
std::vector<HistoryRecord> Records(int hour) {
    std::vector<HistoryRecord> records;
    records.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        records.push_back(
            {Time(hour, i / kRecordsPerSecond), "2", " 120, 340,", " 50, 60,", "Touch", "Draw"});
    }
    return records;
}

void AddInBatches(HistoryRows& rows, const std::vector<HistoryRecord>& records, std::size_t batchSize) {
    for (std::size_t first = 0; first < records.size(); first += batchSize) {
        const auto begin = records.begin() + static_cast<std::ptrdiff_t>(first);
        const auto end =
            records.begin() + static_cast<std::ptrdiff_t>(std::min(first + batchSize, records.size()));
        benchmark::DoNotOptimize(rows.Add({begin, end}));
    }
}

void HistoryRowsAppend(benchmark::State& state) {
    const std::vector<HistoryRecord> records = Records(10);
    for (auto _ : state) {
        HistoryRows rows;
        AddInBatches(rows, records, static_cast<std::size_t>(state.range(0)));
        benchmark::DoNotOptimize(rows.Count());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(HistoryRowsAppend)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

void AppendToFullRows(benchmark::State& state, int filledHour, int addedHour) {
    const std::vector<HistoryRecord> filled = Records(filledHour);
    const std::vector<HistoryRecord> added = Records(addedHour);
    for (auto _ : state) {
        state.PauseTiming();
        HistoryRows rows;
        rows.Add(filled);
        state.ResumeTiming();
        AddInBatches(rows, added, static_cast<std::size_t>(state.range(0)));
        benchmark::DoNotOptimize(rows.Count());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void HistoryRowsAppendFull(benchmark::State& state) {
    AppendToFullRows(state, 10, 11);
}
BENCHMARK(HistoryRowsAppendFull)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

void HistoryRowsAfterMidnight(benchmark::State& state) {
    AppendToFullRows(state, 23, 0);
}
BENCHMARK(HistoryRowsAfterMidnight)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

struct Window {
    explicit Window(bool shown = true) : dialog(&owner, [] {}) {
        dialog.findChild<QTimer*>()->setInterval(0);
        list = dialog.findChild<QTableView*>("historyList");
        const auto count = [this] { ++batchesShown; };
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, count);
        QObject::connect(list->model(), &QAbstractItemModel::modelReset, count);
        if (shown) dialog.show();
        QApplication::processEvents();
    }
    void AddAndShow(const std::vector<HistoryRecord>& records) {
        const int shownBefore = batchesShown;
        for (const HistoryRecord& record : records) dialog.AddRecord(record);
        while (batchesShown == shownBefore) QApplication::processEvents();
    }

    QWidget owner;
    CHistoryDlg dialog;
    QTableView* list = nullptr;
    int batchesShown = 0;
};

void HistoryDialogFill(benchmark::State& state) {
    const std::vector<HistoryRecord> records = Records(10);
    QImage picture;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>();
        picture = QImage(window->dialog.size(), QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        window->AddAndShow(records);
        window->dialog.render(&picture);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(HistoryDialogFill)->Unit(benchmark::kMillisecond);

void HistoryDialogBatch(benchmark::State& state) {
    Window window(state.range(0) == 1);
    window.AddAndShow(Records(10));
    const std::vector<HistoryRecord> later = Records(11);
    std::size_t next = 0;
    for (auto _ : state) {
        const std::vector<HistoryRecord> batch(later.begin() + static_cast<std::ptrdiff_t>(next),
                                               later.begin() + static_cast<std::ptrdiff_t>(next + 6));
        next = (next + 6) % (later.size() - 6);
        window.AddAndShow(batch);
    }
}
BENCHMARK(HistoryDialogBatch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nimbra
