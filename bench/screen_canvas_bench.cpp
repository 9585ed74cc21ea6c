// The screen view's drawing as the window gets it: a binary-mode frame (the canvas sized and cleared,
// then the touch history drawn) painted into the view's picture. Two rings take turns, so that every
// frame differs from the one before and is painted. A full ring of ten fingers is the worst case; one
// finger over 200 entries is a long swipe.
//
// Pens far wider than the window (a binary-mode pressure of 32 000 is a Line width of 32 000 pixels; the
// Size field allows 2^20) paint the same pixels as a fill of the picture. Measured on the loaded 2-core
// machine (RelWithDebInfo, CPU time, median of 3) while each was stroked at its full width, then as a fill:
//   PaintedFrame 200 entries, Line, pressure 32 000    10.3 ms -> 0.16 ms
//   WidePenLineCycle width 4096                        0.50 ms -> 0.035 ms
//   WidePenLineCycle width 2^20                        8.25 ms -> 0.035 ms
// and the ordinary frames stay as they were (1200 entries x 10 fingers, Line: 44 ms -> 40 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "views/screen/canvas_image.h"
#include "views/screen/touch_drawing.h"

namespace nimbra {
namespace {

std::unique_ptr<TouchFrames> Ring(int entries, int fingers, int shift, int pressure = 20) {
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
                                 static_cast<std::int16_t>(pressure + finger)}
                    : TouchPoint{-1, -1, -1};
        }
    }
    frames->current.points = frames->history[static_cast<std::size_t>(entries - 1)].points;
    return frames;
}

QImage GreyBackground(QSize size) {
    QImage background(size, QImage::Format_RGB32);
    background.fill(QColor(128, 128, 128));
    return background;
}

void PaintedFrame(benchmark::State& run) {
    const int entries = static_cast<int>(run.range(0));
    const int fingers = static_cast<int>(run.range(1));
    CanvasImage canvas({}, GreyBackground);
    ScreenFunctions functions;
    TouchDrawing drawing(canvas, functions);
    ScreenChoices choices;
    choices.drawMode = run.range(2) == 0 ? DrawMode::Dot : DrawMode::Line;
    choices.autoSize = true;
    const int pressure = static_cast<int>(run.range(3));
    const auto first = Ring(entries, fingers, 0, pressure);
    const auto second = Ring(entries, fingers, 1, pressure);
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
// A pressure of 32 000 is a Line width of 32 000 pixels: far wider than the window.
BENCHMARK(PaintedFrame)
    ->ArgNames({"entries", "fingers", "line", "pressure"})
    ->Args({200, 1, 0, 20})
    ->Args({200, 1, 1, 20})
    ->Args({1200, 10, 0, 20})
    ->Args({1200, 10, 1, 20})
    ->Args({200, 1, 1, 32000})
    ->Unit(benchmark::kMillisecond);

// A bridge-mode Line cycle of one finger with the Size field's pen width: a stroke of ten segments
// across the canvas, on a new stroke each frame so that every frame differs from the one before.
void WidePenLineCycle(benchmark::State& run) {
    CanvasImage canvas({}, GreyBackground);
    ScreenFunctions functions;
    TouchDrawing drawing(canvas, functions);
    ScreenChoices choices;
    choices.drawMode = DrawMode::Line;
    choices.lineSize = static_cast<std::int32_t>(run.range(0));
    choices.sizeFieldX = 800;
    choices.sizeFieldY = 480;
    drawing.ResizeCanvas(choices, 800, 480);
    int shift = 0;
    for (auto _ : run) {
        canvas.BeginFrame();
        drawing.LiftAllFingers();
        for (int segment = 0; segment < 10; ++segment) {
            drawing.DrawPoint(choices, 100 + 60 * segment + shift, 100 + 30 * segment, 0, 1);
        }
        canvas.EndFrame();
        shift = 1 - shift;
    }
}
BENCHMARK(WidePenLineCycle)
    ->ArgName("width")
    ->Arg(10)
    ->Arg(4096)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nimbra

BENCHMARK_MAIN();
