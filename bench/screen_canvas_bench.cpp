// The screen view's drawing as the window gets it: a binary-mode frame (the canvas sized and cleared,
// then the touch history drawn) painted into the view's picture. Two rings take turns, so that every
// frame differs from the one before and is painted. A full ring of ten fingers is the worst case; one
// finger over 200 entries is a long swipe.
#include <benchmark/benchmark.h>

#include <memory>

#include "views/screen/canvas_image.h"
#include "views/screen/touch_drawing.h"

namespace nimbra {
namespace {

std::unique_ptr<TouchFrames> Ring(int entries, int fingers, int shift) {
    auto frames = std::make_unique<TouchFrames>();
    frames->historyCount = entries;
    frames->historyWriteIndex = entries % kTouchHistoryEntries;
    frames->screenSizeX = 800;
    frames->screenSizeY = 480;
    frames->current.numPoints = static_cast<std::int8_t>(fingers);
    for (int entry = 0; entry < entries; ++entry) {
        auto& report = frames->history[static_cast<std::size_t>(entry)];
        report.numPoints = static_cast<std::int8_t>(fingers);
        for (int finger = 0; finger < kMaxTouchPoints; ++finger) {
            report.points[static_cast<std::size_t>(finger)] =
                finger < fingers
                    ? TouchPoint{static_cast<std::int16_t>((entry * 3 + 61 * finger + shift) % 800),
                                 static_cast<std::int16_t>((entry + 37 * finger) % 480),
                                 static_cast<std::int16_t>(20 + finger)}
                    : TouchPoint{-1, -1, -1};
        }
    }
    frames->current.points = frames->history[static_cast<std::size_t>(entries - 1)].points;
    return frames;
}

void PaintedFrame(benchmark::State& run) {
    const int entries = static_cast<int>(run.range(0));
    const int fingers = static_cast<int>(run.range(1));
    CanvasImage canvas({}, [](QSize size) {
        QImage background(size, QImage::Format_RGB32);
        background.fill(QColor(128, 128, 128));
        return background;
    });
    ScreenFunctions functions;
    TouchDrawing drawing(canvas, functions);
    ScreenChoices choices;
    choices.drawMode = run.range(2) == 0 ? DrawMode::Dot : DrawMode::Line;
    choices.autoSize = true;
    const auto first = Ring(entries, fingers, 0);
    const auto second = Ring(entries, fingers, 1);
    bool useFirst = true;
    for (auto _ : run) {
        canvas.BeginFrame();
        drawing.ResizeCanvas(choices, 800, 480);
        drawing.RenderHistory(choices, useFirst ? *first : *second);
        canvas.EndFrame();
        useFirst = !useFirst;
    }
    run.counters["painted"] = static_cast<double>(canvas.FramesPainted());
}
BENCHMARK(PaintedFrame)
    ->ArgNames({"entries", "fingers", "line"})
    ->Args({200, 1, 0})
    ->Args({200, 1, 1})
    ->Args({1200, 10, 0})
    ->Args({1200, 10, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nimbra

BENCHMARK_MAIN();
