#include "views/screen/canvas_image.h"

#include <algorithm>

namespace nimbra {

namespace {

constexpr int kWindowExtraWidth = 180;
constexpr int kWindowExtraHeight = 250;
// A device may report any panel size; the picture stays within what a screen can show.
constexpr int kLargestWindowSide = 8192;
const QColor kCanvasColour(30, 30, 30);
const QColor kBorderColour(250, 250, 250);
constexpr int kBorderWidth = 2;

QColor ToQColor(Rgb colour) {
    return {colour.red, colour.green, colour.blue};
}

QSize WindowSizeFor(int width, int height) {
    return {std::clamp(width + kWindowExtraWidth, 1, kLargestWindowSide),
            std::clamp(height + kWindowExtraHeight, 1, kLargestWindowSide)};
}

}  // namespace

CanvasImage::CanvasImage(std::function<void(int, int)> resized)
    : resized_(std::move(resized)), image_(WindowSizeFor(0, 0), QImage::Format_ARGB32_Premultiplied) {
    image_.fill(Qt::transparent);
}

CanvasImage::~CanvasImage() {
    painter_.reset();
}

QPainter& CanvasImage::Painter() {
    // One painter for many drawing calls: a painter per call would cost more than the drawing.
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        // Whole pixels, as the device's coordinates name them.
        painter_->setRenderHint(QPainter::Antialiasing, false);
    }
    return *painter_;
}

void CanvasImage::Resize(int width, int height) {
    const QSize size = WindowSizeFor(std::max(width, 0), std::max(height, 0));
    bool sizeChanged = false;
    {
        std::lock_guard lock(mutex_);
        painter_.reset();
        sizeChanged = image_.size() != size;
        if (sizeChanged) image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image_.fill(Qt::transparent);
        Drawn();
    }
    if (sizeChanged && resized_) resized_(size.width(), size.height());
}

void CanvasImage::FillBackground(int left, int top, int right, int bottom) {
    std::lock_guard lock(mutex_);
    QPainter& painter = Painter();
    const QRect area(QPoint(left, top), QPoint(right - 1, bottom - 1));
    painter.fillRect(area, kBorderColour);
    painter.fillRect(area.adjusted(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth), kCanvasColour);
    Drawn();
}

void CanvasImage::Line(int x1, int y1, int x2, int y2, int width, Rgb colour) {
    std::lock_guard lock(mutex_);
    QPainter& painter = Painter();
    const int penWidth = std::max(width, 1);
    if (x1 == x2 && y1 == y2) {
        // A pen's round end caps make a dot of its width; a line of no length draws no caps here.
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToQColor(colour));
        painter.drawEllipse(QRect(x1 - penWidth / 2, y1 - penWidth / 2, penWidth, penWidth));
    } else {
        painter.setPen(QPen(ToQColor(colour), penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(x1, y1, x2, y2);
    }
    Drawn();
}

void CanvasImage::Ellipse(int left, int top, int right, int bottom, int penWidth, Rgb pen, Rgb fill,
                          bool hollow) {
    std::lock_guard lock(mutex_);
    QPainter& painter = Painter();
    painter.setPen(QPen(ToQColor(pen), std::max(penWidth, 0)));
    painter.setBrush(hollow ? QBrush(Qt::NoBrush) : QBrush(ToQColor(fill)));
    painter.drawEllipse(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    Drawn();
}

bool CanvasImage::TakeIfChanged(QImage& shown) {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || !changed_) return false;
    changed_ = false;
    if (shown.size() != image_.size() || shown.format() != image_.format()) {
        shown = image_.copy();
    } else {
        std::copy_n(image_.constBits(), image_.sizeInBytes(), shown.bits());
    }
    return true;
}

QSize CanvasImage::WindowSize() const {
    std::lock_guard lock(mutex_);
    return image_.size();
}

}  // namespace nimbra
