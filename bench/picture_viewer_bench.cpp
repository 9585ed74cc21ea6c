// The picture viewer's zoom step as the window gets it: the rate, then the current 800 × 480 picture
// cropped and scaled into the viewer (zoomed in) or scaled down inside grey margins (zoomed out), and
// the strip of five thumbnails, painted with QPainter into a picture the size of the window for an
// 800 × 480 canvas (980 × 730). The window asks for a zoom step every 10 ms.
#include <benchmark/benchmark.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <map>
#include <string>

#include "views/screen/picture_viewer.h"

namespace nimbra {
namespace {

QColor ToQColor(Rgb colour) {
    return {colour.red, colour.green, colour.blue};
}

// Paints the viewer's calls straight into the window-sized picture, as the view's canvas does.
class PaintedCanvas final : public TouchCanvas {
  public:
    explicit PaintedCanvas(bool smooth) : image_(980, 730, QImage::Format_ARGB32_Premultiplied) {
        image_.fill(QColor(30, 30, 30));
        painter_.begin(&image_);
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    }
    void SetPicture(int picture, QImage image) { pictures_[picture] = std::move(image); }

    void Resize(int, int) override {}
    void FillBackground(int, int, int, int) override {}
    void Line(int, int, int, int, int, Rgb) override {}
    void Ellipse(int, int, int, int, int, Rgb, Rgb, bool) override {}
    void Picture(int picture, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int targetX,
                 int targetY, int targetWidth, int targetHeight) override {
        const auto found = pictures_.find(picture);
        if (found == pictures_.end() || targetWidth <= 0 || targetHeight <= 0) return;
        painter_.drawImage(QRect(targetX, targetY, targetWidth, targetHeight), found->second,
                           QRect(sourceX, sourceY, sourceWidth, sourceHeight));
    }
    void FillRect(int left, int top, int right, int bottom, Rgb colour) override {
        if (right > left && bottom > top)
            painter_.fillRect(left, top, right - left, bottom - top, ToQColor(colour));
    }
    void FrameRect(int left, int top, int right, int bottom, int penWidth, Rgb colour) override {
        const QColor painted = ToQColor(colour);
        const int width = right - left;
        const int height = bottom - top;
        painter_.fillRect(left, top, width, penWidth, painted);
        painter_.fillRect(left, bottom - penWidth, width, penWidth, painted);
        painter_.fillRect(left, top, penWidth, height, painted);
        painter_.fillRect(right - penWidth, top, penWidth, height, painted);
    }
    void Text(int x, int y, const std::string& text, Rgb colour) override {
        painter_.setPen(ToQColor(colour));
        painter_.drawText(x, y + 12, QString::fromStdString(text));
    }

  private:
    QImage image_;
    QPainter painter_;
    std::map<int, QImage> pictures_;
};

class NoTimers final : public FunctionTimers {
  public:
    void StartTimer(int, int) override {}
    void StopTimer(int) override {}
};

class NoHistory final : public HistorySink {
  public:
    void AddRecord(const HistoryRecord&) override {}
};

QImage Photo(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = qRgb((x + seed) & 255, (y * 2 + seed) & 255, (x ^ y) & 255);
    }
    return image;
}

// range(0): the end distance of a pinch that began 100 apart (125: zoomed in, 50: zoomed out);
// range(1): smooth scaling.
void ZoomStepFrame(benchmark::State& run) {
    PaintedCanvas canvas(run.range(1) != 0);
    NoTimers timers;
    NoHistory history;
    PictureViewer viewer(
        {canvas, timers, history, [] { return false; }, [] { return std::string("00:00:00"); }});
    canvas.SetPicture(TouchCanvas::kViewerPictures,
                      Photo(PictureViewer::kBuiltInSide, PictureViewer::kBuiltInSide, 0));
    for (int slot = 1; slot < PictureViewer::kMaxPictures; ++slot) {
        canvas.SetPicture(TouchCanvas::kViewerPictures + slot, Photo(800, 480, slot * 40));
        viewer.InsertPicture(800, 480);
    }
    std::string status;
    const PanelPoint origin{100, 100};
    viewer.PictureNoTouch();
    viewer.PinchStart(2, origin, {200, 100});
    viewer.PictureStep(2, origin, {200, 100});
    viewer.OnTimer(PictureViewer::kPinchHoldTimer, status);
    const PanelPoint end{100 + static_cast<int>(run.range(0)), 100};
    viewer.PictureStep(2, origin, end);
    for (auto _ : run) {
        status.clear();
        viewer.OnTimer(PictureViewer::kZoomStepTimer, status);
    }
    benchmark::DoNotOptimize(viewer.ShownSize());
}
BENCHMARK(ZoomStepFrame)
    ->ArgNames({"distance", "smooth"})
    ->Args({125, 0})
    ->Args({125, 1})
    ->Args({50, 0})
    ->Args({50, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nimbra

int main(int argc, char** argv) {
    // Rendered without a display, as on a build machine; the position text needs the application's fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
