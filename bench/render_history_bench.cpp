// The screen view's binary-mode drawing of a full touch history: 1200 entries of ten fingers, every
// point present, in DOT and Line mode; into a canvas that does nothing (the drawing logic alone) and
// into one that writes every call down (the cost of handing the calls over). And one whole binary-mode
// cycle over that history: the copy out of the shared state, the canvas sizing and the drawing; and
// an idle one.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "views/screen/screen_cycles.h"
#include "views/screen/touch_drawing.h"

namespace nimbra {
namespace {

class NullCanvas final : public TouchCanvas {
  public:
    void Resize(int, int) override {}
    void FillBackground(int, int, int, int) override {}
    void Line(int, int, int, int, int, Rgb) override {}
    void Ellipse(int, int, int, int, int, Rgb, Rgb, bool) override {}
};

struct Shape {
    int left, top, right, bottom, width;
    Rgb pen, fill;
};

class ListCanvas final : public TouchCanvas {
  public:
    void Resize(int, int) override {}
    void FillBackground(int, int, int, int) override {}
    void Line(int x1, int y1, int x2, int y2, int width, Rgb colour) override {
        shapes.push_back({x1, y1, x2, y2, width, colour, colour});
    }
    void Ellipse(int left, int top, int right, int bottom, int penWidth, Rgb pen, Rgb fill, bool) override {
        shapes.push_back({left, top, right, bottom, penWidth, pen, fill});
    }
    std::vector<Shape> shapes;
};

std::unique_ptr<TouchFrames> FullRing() {
    auto frames = std::make_unique<TouchFrames>();
    frames->historyCount = kTouchHistoryEntries;
    frames->historyWriteIndex = 517;
    frames->screenSizeX = 1280;
    frames->screenSizeY = 720;
    frames->current.numPoints = kMaxTouchPoints;
    for (std::size_t entry = 0; entry < frames->history.size(); ++entry) {
        for (std::size_t finger = 0; finger < kMaxTouchPoints; ++finger) {
            frames->history[entry].points[finger] = {
                static_cast<std::int16_t>((entry + 97 * finger) % 1280),
                static_cast<std::int16_t>((3 * entry + 41 * finger) % 720),
                static_cast<std::int16_t>(entry % 60)};
        }
    }
    frames->current.points = frames->history[516].points;
    return frames;
}

template <typename Canvas>
void RenderHistory(benchmark::State& run) {
    Canvas canvas;
    ScreenFunctions functions;
    TouchDrawing drawing(canvas, functions);
    ScreenChoices choices;
    choices.drawMode = run.range(0) == 0 ? DrawMode::Dot : DrawMode::Line;
    choices.sizeFieldX = 800;
    choices.sizeFieldY = 480;
    drawing.ResizeCanvas(choices, 0, 0);
    const auto frames = FullRing();
    for (auto _ : run) {
        if constexpr (std::is_same_v<Canvas, ListCanvas>) canvas.shapes.clear();
        drawing.RenderHistory(choices, *frames);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(RenderHistory<NullCanvas>)->ArgName("line")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderHistory<ListCanvas>)->ArgName("line")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

class NullHistory final : public HistorySink {
  public:
    void AddRecord(const HistoryRecord&) override {}
};

void BinaryCycle(benchmark::State& run) {
    AcquisitionState state;
    const auto frames = FullRing();
    state.Modify([&](AcquisitionData& data) {
        data.touchHistory = frames->history;
        data.historyCount = frames->historyCount;
        data.historyWriteIndex = frames->historyWriteIndex;
        data.screenSizeX = frames->screenSizeX;
        data.screenSizeY = frames->screenSizeY;
        data.currentTouch = frames->current;
    });
    NullCanvas canvas;
    ScreenFunctions functions;
    NullHistory history;
    ScreenCycles cycles({state, canvas, functions, history, [] { return std::string("12:00:00"); }});
    cycles.Choices().historyOn = true;
    for (auto _ : run) {
        cycles.UpdateFromFrames();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BinaryCycle)->Unit(benchmark::kMicrosecond);

// A cycle without finger over an emptied history: it only looks, and finds nothing to empty.
void IdleBinaryCycle(benchmark::State& run) {
    AcquisitionState state;
    state.ClearTouchHistory();
    NullCanvas canvas;
    ScreenFunctions functions;
    NullHistory history;
    ScreenCycles cycles({state, canvas, functions, history, [] { return std::string("12:00:00"); }});
    for (auto _ : run) {
        cycles.UpdateFromFrames();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(IdleBinaryCycle)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nimbra

BENCHMARK_MAIN();
