// What one paint of the array view's grid costs: 32 x 18 data cells of 21 pixels under a header row and
// column, a number in every cell and colours that change every frame, rendered offscreen into an image
// of the grid's size, as the program does once per refresh:
//   ArrayGrid             the frame written into a grid model, handed to our grid, the grid rendered;
//   ArrayGridPaintOnly    the grid rendered again with a model it already has;
//   ArrayGridWithOverlay  as ArrayGrid, with every overlay box on and a full touch trace of ten fingers
//                         drawn by the after-paint hook;
//   ArrayGridWithOverlayCases  the same over a full trace of one finger (the usual case) or ten (the
//                         worst), with the Drawing box on or off, fingers moving slowly (steps of a few
//                         pixels, the trace's lines hidden under its marks) or fast (steps of about 20
//                         pixels);
//   TableWidget           a QTableWidget with the same texts and colours: its items updated, then rendered.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableWidget>
#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "views/array/array_grid.h"
#include "views/array/grid_model.h"
#include "views/array/overlay_inputs.h"
#include "views/array/overlay_painter.h"

namespace nimbra {
namespace {

constexpr int kColumns = 32;
constexpr int kRows = 18;
constexpr int kCellSize = 21;
constexpr int kFrames = 16;
constexpr Rgb kHeaderGrey{100, 100, 100};
const QSize kGridSize((kColumns + 1) * kCellSize, (kRows + 1) * kCellSize);

std::string TwoDigits(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

Rgb BackgroundOf(int value) {
    return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value * 3) & 0xFF),
            static_cast<std::uint8_t>(255 - (value & 0xFF))};
}

QColor ToQColor(Rgb colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

// Every frame's shown values, prepared once so that the measurements hold only the grids' own work.
struct Frames {
    Frames() {
        for (int frame = 0; frame < kFrames; ++frame) {
            for (int row = 0; row < kRows; ++row) {
                for (int column = 0; column < kColumns; ++column) {
                    const int value = (row * 37 + column * 11 + frame * 53) % 1100 - 100;
                    values[frame].push_back(value);
                    texts[frame].push_back(std::to_string(value));
                    qtexts[frame].push_back(QString::number(value));
                }
            }
        }
    }
    std::array<std::vector<std::int32_t>, kFrames> values;
    std::array<std::vector<std::string>, kFrames> texts;
    std::array<std::vector<QString>, kFrames> qtexts;
};

const Frames& TheFrames() {
    static const Frames frames;
    return frames;
}

GridModel LaidOutModel() {
    GridModel model;
    model.SetColumnCount(kColumns + 1);
    model.SetRowCount(kRows + 1);
    for (int column = 0; column <= kColumns; ++column) model.SetColumnWidth(column, kCellSize);
    for (int row = 0; row <= kRows; ++row) model.SetRowHeight(row, kCellSize);
    for (int column = 1; column <= kColumns; ++column) {
        model.SetItemText(0, column, TwoDigits(column));
        model.SetCellColours(0, column, kHeaderGrey, kWhite);
    }
    for (int row = 1; row <= kRows; ++row) {
        model.SetItemText(row, 0, TwoDigits(row));
        model.SetCellColours(row, 0, kHeaderGrey, kWhite);
    }
    return model;
}

void WriteFrame(GridModel& model, int frame) {
    const Frames& frames = TheFrames();
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const std::size_t cell = static_cast<std::size_t>(row * kColumns + column);
            const Rgb background = BackgroundOf(frames.values[frame][cell]);
            model.SetItemText(row + 1, column + 1, frames.texts[frame][cell]);
            model.SetCellColours(row + 1, column + 1, background, Complement(background));
        }
    }
}

// Fingers moving across the panel through the whole history, `speed` times 3 × 2 panel units per entry;
// the fingers from `fingers` on are absent.
TouchTrace FullTrace(int fingers = kMaxTouchPoints, int speed = 1) {
    TouchTrace trace;
    trace.screenSizeX = 800;
    trace.screenSizeY = 480;
    trace.count = kTouchHistoryEntries;
    trace.writeIndex = 0;
    for (int entry = 0; entry < kTouchHistoryEntries; ++entry) {
        TouchReport& report = trace.history[static_cast<std::size_t>(entry)];
        report.numPoints = static_cast<std::int8_t>(fingers);
        for (int finger = 0; finger < kMaxTouchPoints; ++finger) {
            TouchPoint& point = report.points[static_cast<std::size_t>(finger)];
            if (finger >= fingers) {
                point = {-1, -1, -1};
                continue;
            }
            point.x = static_cast<std::int16_t>((entry * 3 * speed + finger * 70) % 800);
            point.y = static_cast<std::int16_t>((entry * 2 * speed + finger * 40) % 480);
            point.z = 50;
        }
    }
    return trace;
}

OverlayInputs AllOverlays(std::span<const std::int32_t> display, const TouchTrace& trace) {
    OverlayInputs inputs;
    inputs.columns = kColumns;
    inputs.rows = kRows;
    inputs.display = display;
    inputs.frameMax = 999;
    inputs.headerWidth = kCellSize;
    inputs.headerHeight = kCellSize;
    inputs.gridColumnCount = kColumns + 1;
    inputs.gridRowCount = kRows + 1;
    inputs.plotLeft = kCellSize;
    inputs.plotTop = kCellSize;
    inputs.plotWidth = kColumns * kCellSize;
    inputs.plotHeight = kRows * kCellSize;
    inputs.options = {.xBar = true,
                      .yBar = true,
                      .guide = true,
                      .xGraph = true,
                      .yGraph = true,
                      .drawing = true,
                      .axis = true,
                      .guideSize = 9};
    inputs.trace = &trace;
    return inputs;
}

void ShowAndSettle(QWidget& widget) {
    widget.resize(kGridSize);
    widget.show();
    QCoreApplication::processEvents();
}

void ArrayGridFrames(benchmark::State& state, const TouchTrace* trace, bool drawing = true) {
    ArrayGrid grid;
    GridModel model = LaidOutModel();
    int frame = 0;
    if (trace != nullptr) {
        grid.SetAfterPaintHook([&](QPainter& painter) {
            OverlayInputs inputs = AllOverlays(TheFrames().values[frame], *trace);
            inputs.options.drawing = drawing;
            DrawOverlay(painter, inputs);
        });
    }
    grid.SetModel(model);
    ShowAndSettle(grid);
    QImage target(kGridSize, QImage::Format_RGB32);
    for (auto _ : state) {
        WriteFrame(model, frame);
        grid.SetModel(model);
        grid.render(&target);
        frame = (frame + 1) % kFrames;
    }
}

void BM_ArrayGrid(benchmark::State& state) {
    ArrayGridFrames(state, nullptr);
}
BENCHMARK(BM_ArrayGrid)->Unit(benchmark::kMillisecond);

void BM_ArrayGridPaintOnly(benchmark::State& state) {
    ArrayGrid grid;
    GridModel model = LaidOutModel();
    WriteFrame(model, 0);
    grid.SetModel(model);
    ShowAndSettle(grid);
    QImage target(kGridSize, QImage::Format_RGB32);
    for (auto _ : state) grid.render(&target);
}
BENCHMARK(BM_ArrayGridPaintOnly)->Unit(benchmark::kMillisecond);

void BM_ArrayGridWithOverlay(benchmark::State& state) {
    const TouchTrace trace = FullTrace();
    ArrayGridFrames(state, &trace);
}
BENCHMARK(BM_ArrayGridWithOverlay)->Unit(benchmark::kMillisecond);

void BM_ArrayGridWithOverlayCases(benchmark::State& state) {
    const TouchTrace trace = FullTrace(static_cast<int>(state.range(0)), static_cast<int>(state.range(2)));
    ArrayGridFrames(state, &trace, state.range(1) != 0);
}
BENCHMARK(BM_ArrayGridWithOverlayCases)
    ->ArgNames({"fingers", "drawing", "speed"})
    ->Args({1, 1, 1})
    ->Args({1, 1, 8})
    ->Args({1, 0, 1})
    ->Args({kMaxTouchPoints, 1, 1})
    ->Args({kMaxTouchPoints, 1, 8})
    ->Args({kMaxTouchPoints, 0, 1})
    ->Unit(benchmark::kMillisecond);

void BM_TableWidget(benchmark::State& state) {
    QTableWidget table(kRows, kColumns);
    table.setFrameShape(QFrame::NoFrame);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.setSelectionMode(QAbstractItemView::NoSelection);
    table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (QHeaderView* header : {table.horizontalHeader(), table.verticalHeader()}) {
        header->setMinimumSectionSize(0);
        header->setDefaultSectionSize(kCellSize);
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setDefaultAlignment(Qt::AlignCenter);
    }
    table.horizontalHeader()->setFixedHeight(kCellSize);
    table.verticalHeader()->setFixedWidth(kCellSize);
    QStringList columnLabels;
    QStringList rowLabels;
    for (int column = 1; column <= kColumns; ++column)
        columnLabels << QString::fromStdString(TwoDigits(column));
    for (int row = 1; row <= kRows; ++row) rowLabels << QString::fromStdString(TwoDigits(row));
    table.setHorizontalHeaderLabels(columnLabels);
    table.setVerticalHeaderLabels(rowLabels);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            table.setItem(row, column, item);
        }
    }
    ShowAndSettle(table);

    const Frames& frames = TheFrames();
    QImage target(kGridSize, QImage::Format_RGB32);
    int frame = 0;
    for (auto _ : state) {
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                const std::size_t cell = static_cast<std::size_t>(row * kColumns + column);
                const Rgb background = BackgroundOf(frames.values[frame][cell]);
                QTableWidgetItem* item = table.item(row, column);
                item->setText(frames.qtexts[frame][cell]);
                item->setBackground(ToQColor(background));
                item->setForeground(ToQColor(Complement(background)));
            }
        }
        table.render(&target);
        frame = (frame + 1) % kFrames;
    }
}
BENCHMARK(BM_TableWidget)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nimbra

int main(int argc, char** argv) {
    // Rendered without a display, as on a build machine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The program's own font: the grid uses the application's.
    QApplication::setFont(QFont("DejaVu Sans", 8));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
