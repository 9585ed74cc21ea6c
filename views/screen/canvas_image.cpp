#include "views/screen/canvas_image.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <utility>

#include "views/array/rgb_qcolor.h"

namespace nimbra {

namespace {

constexpr int kWindowExtraWidth = 180;
constexpr int kWindowExtraHeight = 250;
constexpr int kSmallestBoundSide = 2048;
const QColor kCanvasColour(30, 30, 30);
const QColor kBorderColour(250, 250, 250);
constexpr int kBorderWidth = 2;
// Ellipses up to this size, with pens up to this width, are drawn once and then copied.
constexpr int kLargestSprite = 64;
constexpr int kLargestSpritePen = 16;
constexpr std::size_t kMostSprites = 512;

QSize WindowSizeFor(int width, int height, QSize largest) {
    return {std::clamp(width + kWindowExtraWidth, 1, largest.width()),
            std::clamp(height + kWindowExtraHeight, 1, largest.height())};
}

// A pen drawn this much wider than it needs to reach every pixel surely covers all of them, whatever
// the corners its outline is drawn with: curves and joins are drawn as polygons inside the true outline.
constexpr double kCoverSafety = 1.15;
constexpr double kCoverMarginPixels = 2;

// How far the farthest point of the picture lies from the segment (x1, y1)-(x2, y2): the distance to a
// segment is convex, so it is largest at one of the picture's corners.
double FarthestPointFrom(QSize picture, double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double lengthSquared = dx * dx + dy * dy;
    double farthest = 0;
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{double(picture.width()), 0.0},
                               std::pair{0.0, double(picture.height())},
                               std::pair{double(picture.width()), double(picture.height())}}) {
        const double along =
            lengthSquared > 0 ? std::clamp(((x - x1) * dx + (y - y1) * dy) / lengthSquared, 0.0, 1.0) : 0.0;
        farthest = std::max(farthest, std::hypot(x - (x1 + along * dx), y - (y1 + along * dy)));
    }
    return farthest;
}

// Whether a pen of this width, drawn at `reach` from the farthest point of the picture, paints all
// of it.
bool PenCoversPicture(int penWidth, double reach) {
    return penWidth / 2.0 >= kCoverSafety * reach + kCoverMarginPixels;
}

void DrawEllipseAt(QPainter& painter, int left, int top, int right, int bottom, int penWidth, Rgb pen,
                   Rgb fill, bool hollow) {
    painter.setPen(QPen(ToQColor(pen), std::max(penWidth, 0)));
    painter.setBrush(hollow ? QBrush(Qt::NoBrush) : QBrush(ToQColor(fill)));
    painter.drawEllipse(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

}  // namespace

QSize CanvasImage::LargestWindowFor(QSize screens) {
    return {std::max(std::max(screens.width(), 0) + kWindowExtraWidth, kSmallestBoundSide),
            std::max(std::max(screens.height(), 0) + kWindowExtraHeight, kSmallestBoundSide)};
}

bool CanvasImage::CoversPicture(const Call& call, QSize picture) {
    // Only lines: a painter draws an ellipse's pen far wider than the ellipse as no ring at all.
    if (call.kind != Call::Kind::Line) return false;
    const int penWidth = std::max(call.width, 1);
    // No point of the picture is nearer than half its longer side to all of it: most pens are told
    // apart without measuring.
    return PenCoversPicture(penWidth, std::max(picture.width(), picture.height()) / 2.0) &&
           PenCoversPicture(penWidth, FarthestPointFrom(picture, call.a, call.b, call.c, call.d));
}

CanvasImage::CanvasImage(std::function<void(int, int)> resized, std::function<QImage(QSize)> background,
                         QSize largestWindow, std::function<void()> painted)
    : resized_(std::move(resized)),
      largestWindow_(largestWindow),
      painted_(std::move(painted)),
      image_(WindowSizeFor(0, 0, largestWindow_), QImage::Format_ARGB32_Premultiplied),
      background_(std::move(background)) {
    image_.fill(Qt::transparent);
    changedRect_ = image_.rect();
}

CanvasImage::~CanvasImage() {
    painter_.reset();
}

void CanvasImage::BeginFrame() {
    frameMutex_.lock();
    if (frameDepth_++ == 0) {
        frame_.clear();
        frameInput_ = {};
    }
}

void CanvasImage::FrameInput(InputClock::time_point arrived) {
    std::lock_guard frame(frameMutex_);
    frameInput_ = arrived;
}

void CanvasImage::EndFrame() {
    bool painted = false;
    // A frame without calls paints nothing, and leaves the last painted frame as it was.
    if (--frameDepth_ == 0 && !frame_.empty()) {
        if (frame_ == lastFrame_) {
            ++framesRepeated_;
        } else {
            {
                std::lock_guard picture(pictureMutex_);
                const QRect changedBefore = changedRect_;
                const std::optional<QRect> difference = DifferenceFromLastFrame();
                PaintFrame(frame_);
                if (difference) changedRect_ = changedBefore | *difference;
                // A window's change draws from no new input: the picture still shows what it did.
                if (frameInput_ != InputClock::time_point{}) pictureInput_ = frameInput_;
            }
            ++framesPainted_;
            std::swap(frame_, lastFrame_);
            painted = true;
        }
    }
    frameMutex_.unlock();
    if (painted && painted_) painted_();
}

std::optional<QRect> CanvasImage::DifferenceFromLastFrame() {
    // Only frames that start from the same picture of the same size: the picture is then what the last
    // frame painted, the two frames paint the same until their calls first differ, and the pixels no
    // later call of either frame reaches are the same in both.
    if (frame_.empty() || lastFrame_.empty() || frame_.front().kind != Call::Kind::Resize ||
        frame_.front() != lastFrame_.front() ||
        WindowSizeFor(std::max(frame_.front().a, 0), std::max(frame_.front().b, 0), largestWindow_) !=
            image_.size())
        return std::nullopt;
    const auto [differs, lastDiffers] =
        std::mismatch(frame_.begin(), frame_.end(), lastFrame_.begin(), lastFrame_.end());
    QRect difference;
    for (const auto& calls : {std::span(differs, frame_.end()), std::span(lastDiffers, lastFrame_.end())}) {
        for (const Call& call : calls) {
            if (call.kind == Call::Kind::Resize) return std::nullopt;
            difference |= Extent(call);
        }
    }
    return difference;
}

void CanvasImage::PaintFrame(const std::vector<Call>& calls) {
    // A call that paints all of the picture hides what came before it, but for the sizes the picture
    // takes on the way.
    QSize size = image_.size();
    std::size_t firstShown = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].kind == Call::Kind::Resize) {
            size = WindowSizeFor(std::max(calls[i].a, 0), std::max(calls[i].b, 0), largestWindow_);
        } else if (CoversPicture(calls[i], size)) {
            firstShown = i;
        }
    }
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (i >= firstShown || calls[i].kind == Call::Kind::Resize) Paint(calls[i]);
    }
}

void CanvasImage::Take(const Call& call) {
    {
        std::lock_guard frame(frameMutex_);
        if (frameDepth_ > 0) {
            frame_.push_back(call);
            return;
        }
        // A call outside any frame changes the picture: the next frame is painted whatever it holds.
        lastFrame_.clear();
        std::lock_guard picture(pictureMutex_);
        Paint(call);
    }
    if (painted_) painted_();
}

void CanvasImage::Resize(int width, int height) {
    Take({.kind = Call::Kind::Resize, .a = width, .b = height});
}

void CanvasImage::FillBackground(int left, int top, int right, int bottom) {
    Take({.kind = Call::Kind::FillBackground, .a = left, .b = top, .c = right, .d = bottom});
}

void CanvasImage::Line(int x1, int y1, int x2, int y2, int width, Rgb colour) {
    Take({.kind = Call::Kind::Line, .a = x1, .b = y1, .c = x2, .d = y2, .width = width, .pen = colour});
}

void CanvasImage::Ellipse(int left, int top, int right, int bottom, int penWidth, Rgb pen, Rgb fill,
                          bool hollow) {
    Take({.kind = Call::Kind::Ellipse,
          .a = left,
          .b = top,
          .c = right,
          .d = bottom,
          .width = penWidth,
          .pen = pen,
          .fill = fill,
          .hollow = hollow});
}

void CanvasImage::Picture(int picture, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                          int targetX, int targetY, int targetWidth, int targetHeight) {
    Take({.kind = Call::Kind::Picture,
          .a = targetX,
          .b = targetY,
          .c = targetWidth,
          .d = targetHeight,
          .width = picture,
          .sourceX = sourceX,
          .sourceY = sourceY,
          .sourceWidth = sourceWidth,
          .sourceHeight = sourceHeight});
}

void CanvasImage::FillRect(int left, int top, int right, int bottom, Rgb colour) {
    Take({.kind = Call::Kind::FillRect, .a = left, .b = top, .c = right, .d = bottom, .pen = colour});
}

void CanvasImage::FrameRect(int left, int top, int right, int bottom, int penWidth, Rgb colour) {
    Take({.kind = Call::Kind::FrameRect,
          .a = left,
          .b = top,
          .c = right,
          .d = bottom,
          .width = penWidth,
          .pen = colour});
}

void CanvasImage::Text(int x, int y, const std::string& text, Rgb colour) {
    Take({.kind = Call::Kind::Text, .a = x, .b = y, .pen = colour, .text = text});
}

void CanvasImage::SetPicture(int picture, QImage image) {
    std::lock_guard frame(frameMutex_);
    std::lock_guard lock(pictureMutex_);
    if (image.isNull()) {
        pictures_.erase(picture);
    } else {
        pictures_[picture] = std::move(image);
    }
    // A frame that names the picture paints differently now.
    lastFrame_.clear();
}

QPainter& CanvasImage::Painter() {
    // One painter for many calls: a painter per call would cost more than the drawing.
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        // Whole pixels, as the device's coordinates name them.
        painter_->setRenderHint(QPainter::Antialiasing, false);
    }
    return *painter_;
}

QRect CanvasImage::TakeChangedRect() {
    std::lock_guard lock(pictureMutex_);
    return std::exchange(changedRect_, QRect());
}

QRect CanvasImage::Extent(const Call& call) {
    // Generous by a few pixels: pens reach past their points by half their width, and round ends and
    // copied ellipses a little more.
    const int reach = std::max(call.width, 1) + 2;
    const auto corners = [&](int left, int top, int right, int bottom) {
        return QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                     QPoint(std::max(left, right), std::max(top, bottom)));
    };
    QRect extent;
    switch (call.kind) {
        case Call::Kind::Resize:
            return image_.rect();
        case Call::Kind::Line:
            if (CoversPicture(call, image_.size())) return image_.rect();
            extent = corners(call.a, call.b, call.c, call.d).adjusted(-reach, -reach, reach, reach);
            break;
        case Call::Kind::Ellipse:
            extent = corners(call.a, call.b, call.c, call.d).adjusted(-reach, -reach, reach, reach);
            break;
        case Call::Kind::Picture:
            extent = QRect(call.a, call.b, call.c, call.d);
            break;
        case Call::Kind::FillBackground:
        case Call::Kind::FillRect:
        case Call::Kind::FrameRect:
            extent = corners(call.a, call.b, call.c, call.d);
            break;
        case Call::Kind::Text: {
            const QFontMetrics metrics(Painter().font());
            extent = QRect(call.a, call.b, metrics.horizontalAdvance(QString::fromStdString(call.text)),
                           metrics.height())
                         .adjusted(-2, -2, 2, 2);
            break;
        }
    }
    return extent.intersected(image_.rect());
}

void CanvasImage::Paint(const Call& call) {
    if (call.kind != Call::Kind::Resize) {
        const QRect extent = Extent(call);
        changedRect_ |= extent;
        drawnRect_ |= extent;
    }
    switch (call.kind) {
        case Call::Kind::Resize:
            PaintResize(call.a, call.b);
            return;
        case Call::Kind::FillBackground: {
            QPainter& painter = Painter();
            const QRect area(QPoint(call.a, call.b), QPoint(call.c - 1, call.d - 1));
            painter.fillRect(area, kBorderColour);
            painter.fillRect(area.adjusted(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth),
                             kCanvasColour);
            return;
        }
        case Call::Kind::Line: {
            QPainter& painter = Painter();
            const int penWidth = std::max(call.width, 1);
            if (CoversPicture(call, image_.size())) {
                painter.fillRect(image_.rect(), ToQColor(call.pen));
                return;
            }
            if (call.a == call.c && call.b == call.d) {
                // A pen's round ends make a dot of its width; a line of no length draws no ends here.
                painter.setPen(Qt::NoPen);
                painter.setBrush(ToQColor(call.pen));
                painter.drawEllipse(QRect(call.a - penWidth / 2, call.b - penWidth / 2, penWidth, penWidth));
            } else {
                painter.setPen(
                    QPen(ToQColor(call.pen), penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.drawLine(call.a, call.b, call.c, call.d);
            }
            return;
        }
        case Call::Kind::Ellipse:
            PaintEllipse(Painter(), call);
            return;
        case Call::Kind::Picture: {
            const auto found = pictures_.find(call.width);
            if (found == pictures_.end() || call.c <= 0 || call.d <= 0) return;
            Painter().drawImage(QRect(call.a, call.b, call.c, call.d), found->second,
                                QRect(call.sourceX, call.sourceY, call.sourceWidth, call.sourceHeight));
            return;
        }
        case Call::Kind::FillRect:
            if (call.c > call.a && call.d > call.b)
                Painter().fillRect(QRect(QPoint(call.a, call.b), QPoint(call.c - 1, call.d - 1)),
                                   ToQColor(call.pen));
            return;
        case Call::Kind::FrameRect: {
            const int penWidth = std::max(call.width, 1);
            const QRect area(QPoint(call.a, call.b), QPoint(call.c - 1, call.d - 1));
            if (area.width() <= 0 || area.height() <= 0) return;
            QPainter& painter = Painter();
            // Drawn inside the rectangle, as four bands of the pen's width.
            const QColor colour = ToQColor(call.pen);
            painter.fillRect(QRect(area.left(), area.top(), area.width(), penWidth), colour);
            painter.fillRect(QRect(area.left(), area.bottom() - penWidth + 1, area.width(), penWidth),
                             colour);
            painter.fillRect(QRect(area.left(), area.top(), penWidth, area.height()), colour);
            painter.fillRect(QRect(area.right() - penWidth + 1, area.top(), penWidth, area.height()), colour);
            return;
        }
        case Call::Kind::Text: {
            QPainter& painter = Painter();
            painter.setPen(ToQColor(call.pen));
            const QFontMetrics metrics(painter.font());
            painter.drawText(call.a, call.b + metrics.ascent(), QString::fromStdString(call.text));
            return;
        }
    }
}

void CanvasImage::PaintEllipse(QPainter& painter, const Call& call) {
    const int width = call.c - call.a;
    const int height = call.d - call.b;
    const bool small = width > 0 && height > 0 && width <= kLargestSprite && height <= kLargestSprite &&
                       call.width >= 0 && call.width <= kLargestSpritePen;
    if (!small) {
        DrawEllipseAt(painter, call.a, call.b, call.c, call.d, call.width, call.pen, call.fill, call.hollow);
        return;
    }
    // The pen reaches past the bounding box by half its width; the margin keeps all of it.
    const int margin = call.width + 2;
    painter.drawImage(call.a - margin, call.b - margin, EllipseSprite(call, margin));
}

const QImage& CanvasImage::EllipseSprite(const Call& call, int margin) {
    const int width = call.c - call.a;
    const int height = call.d - call.b;
    const auto key = std::make_tuple(
        width, height, call.width, static_cast<std::uint32_t>(ToQColor(call.pen).rgb()),
        call.hollow ? 0u : static_cast<std::uint32_t>(ToQColor(call.fill).rgb()), call.hollow);
    if (const auto found = sprites_.find(key); found != sprites_.end()) return found->second;
    if (sprites_.size() >= kMostSprites) sprites_.clear();
    QImage sprite(width + 2 * margin, height + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    painter.setRenderHint(QPainter::Antialiasing, false);
    DrawEllipseAt(painter, margin, margin, margin + width, margin + height, call.width, call.pen, call.fill,
                  call.hollow);
    painter.end();
    return sprites_.emplace(key, std::move(sprite)).first->second;
}

void CanvasImage::PaintResize(int width, int height) {
    const QSize size = WindowSizeFor(std::max(width, 0), std::max(height, 0), largestWindow_);
    painter_.reset();
    const bool sizeChanged = image_.size() != size;
    // The same size again changes back only what was drawn over the background.
    changedRect_ |= sizeChanged ? QRect(QPoint(), size) : drawnRect_;
    drawnRect_ = QRect();
    if (sizeChanged) image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (background_) {
        // Made once per size: a window repaint then copies one opaque picture, with nothing to blend.
        if (backgroundForSize_.size() != size)
            backgroundForSize_ = background_(size).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        std::copy_n(backgroundForSize_.constBits(), image_.sizeInBytes(), image_.bits());
    } else {
        image_.fill(Qt::transparent);
    }
    if (sizeChanged && resized_) resized_(size.width(), size.height());
}

InputClock::time_point CanvasImage::DrawOnto(QPainter& painter) {
    std::lock_guard lock(pictureMutex_);
    painter.drawImage(0, 0, image_);
    return pictureInput_;
}

QImage CanvasImage::Picture() const {
    std::lock_guard lock(pictureMutex_);
    return image_.copy();
}

QSize CanvasImage::WindowSize() const {
    std::lock_guard lock(pictureMutex_);
    return image_.size();
}

std::uint64_t CanvasImage::FramesPainted() const {
    return framesPainted_.load();
}

std::uint64_t CanvasImage::FramesRepeated() const {
    return framesRepeated_.load();
}

}  // namespace nimbra
