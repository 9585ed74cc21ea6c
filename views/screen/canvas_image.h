#pragma once

#include <QImage>
#include <QPainter>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "views/screen/touch_canvas.h"

namespace nimbra {

// The screen view's drawing: a picture of the window's size that the updater thread and the window's
// handlers draw into, under a lock, and that the window shows over its background. What is drawn stays
// until it is cleared, whatever repaints the window has meanwhile.
//
// The calls of a frame are kept and painted when the frame ends, and only when they differ from the
// frame before: painting is opaque, so the same calls again leave the same picture. The updater runs
// a cycle every 3 ms while new touches come far less often; most frames cost nothing to paint.
class CanvasImage final : public TouchCanvas {
  public:
    // resized is called, on the drawing thread, when a Resize changes the window size it asks for.
    // background gives the picture for a window size that a resized canvas starts from; without it the
    // canvas starts transparent. largestWindow bounds the window whatever panel size a device declares.
    // painted is called, on the drawing thread and without the canvas's locks, once a frame or a call
    // outside any frame has changed the picture.
    explicit CanvasImage(std::function<void(int windowWidth, int windowHeight)> resized,
                         std::function<QImage(QSize)> background = {},
                         QSize largestWindow = LargestWindowFor(QSize()), std::function<void()> painted = {});

    // A panel larger than the screens cannot be shown whole anyway, and the picture, its background and
    // the window's own buffer each cost four bytes a pixel: a declared 65535 × 65535 panel must not cost
    // gigabytes. The bound is the screens' extent with the window's margins, and never so small that an
    // ordinary panel no longer fits on a small or virtual screen.
    static QSize LargestWindowFor(QSize screens);
    ~CanvasImage() override;

    void Resize(int width, int height) override;
    void FillBackground(int left, int top, int right, int bottom) override;
    void Line(int x1, int y1, int x2, int y2, int width, Rgb colour) override;
    void Ellipse(int left, int top, int right, int bottom, int penWidth, Rgb pen, Rgb fill,
                 bool hollow) override;
    void Picture(int picture, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int targetX,
                 int targetY, int targetWidth, int targetHeight) override;
    void FillRect(int left, int top, int right, int bottom, Rgb colour) override;
    void FrameRect(int left, int top, int right, int bottom, int penWidth, Rgb colour) override;
    void Text(int x, int y, const std::string& text, Rgb colour) override;
    // Gives a picture its number for Picture(); an empty image forgets it. Any thread.
    void SetPicture(int picture, QImage image);
    // The picture is held from a frame's first call to its end, so that it is shown whole.
    void BeginFrame() override;
    void EndFrame() override;
    void FrameInput(InputClock::time_point arrived) override;

    // The part of the picture that changed since the last call, empty when nothing did: the window
    // repaints that much. A paint of part of the window (a control repainting its box) does not count as
    // showing the change.
    QRect TakeChangedRect();
    // Draws the picture at the top-left corner, and returns when the newest input it shows arrived (the
    // clock's epoch when none did). The picture only ever holds whole frames: this waits while a
    // finished frame is painted into it, not while a frame is being drawn.
    InputClock::time_point DrawOnto(QPainter& painter);
    // A copy of the picture as it is now.
    QImage Picture() const;
    QSize WindowSize() const;
    // Frames painted, and frames left out because they repeated the one before.
    std::uint64_t FramesPainted() const;
    std::uint64_t FramesRepeated() const;

  private:
    struct Call {
        enum class Kind : std::uint8_t {
            Resize,
            FillBackground,
            Line,
            Ellipse,
            Picture,
            FillRect,
            FrameRect,
            Text
        };
        Kind kind = Kind::Resize;
        int a = 0;
        int b = 0;
        int c = 0;
        int d = 0;
        int width = 0;
        Rgb pen{};
        Rgb fill{};
        bool hollow = false;
        // A picture's source rectangle, and a text.
        int sourceX = 0;
        int sourceY = 0;
        int sourceWidth = 0;
        int sourceHeight = 0;
        std::string text{};
        friend bool operator==(const Call&, const Call&) = default;
    };

    // Whether the call is a line that paints all of a picture of this size in one colour: a pen far
    // wider than the window costs time with its width (a 2^20-pixel one milliseconds per line) while
    // it paints the same pixels as a fill of the picture, which it is painted as.
    static bool CoversPicture(const Call& call, QSize picture);
    void Take(const Call& call);
    // The part of the picture that painting frame_ changes, when the picture is what lastFrame_ painted
    // and both start from the same Resize; nothing when that is not known.
    std::optional<QRect> DifferenceFromLastFrame();
    // The frame's calls; those that a later call paints over entirely are left out.
    void PaintFrame(const std::vector<Call>& calls);
    void Paint(const Call& call);
    void PaintResize(int width, int height);
    // The pixels the call may have painted, within the picture.
    QRect Extent(const Call& call);
    void PaintEllipse(QPainter& painter, const Call& call);
    const QImage& EllipseSprite(const Call& call, int margin);
    QPainter& Painter();

    std::function<void(int, int)> resized_;
    const QSize largestWindow_;
    std::function<void()> painted_;

    // Held by the drawing thread from a frame's first call to its end, and by a call outside any
    // frame: frames are built one at a time. Recursive: a frame's calls lock it again. Taken before
    // pictureMutex_, never after it.
    mutable std::recursive_mutex frameMutex_;
    int frameDepth_ = 0;
    std::vector<Call> frame_;
    std::vector<Call> lastFrame_;
    InputClock::time_point frameInput_{};

    // Held while the picture is painted or read. A frame is painted only once it is whole, so the
    // window's paint waits for the painting of a frame, never for a cycle that is still building one.
    // Recursive: `resized`, called while a Resize is painted, may run on the window's thread and read
    // the picture's size.
    mutable std::recursive_mutex pictureMutex_;
    QImage image_;
    InputClock::time_point pictureInput_{};
    std::unique_ptr<QPainter> painter_;
    std::function<QImage(QSize)> background_;
    QImage backgroundForSize_;
    // Small ellipses drawn once and then copied: the history's markers repeat a few shapes thousands of
    // times, and copying a drawn one is many times cheaper than drawing it again.
    std::map<std::tuple<int, int, int, std::uint32_t, std::uint32_t, bool>, QImage> sprites_;
    std::map<int, QImage> pictures_;

    // Pixels changed since the window last took them; pixels drawn over the background since the last
    // Resize, which a Resize to the same size changes back.
    QRect changedRect_;
    QRect drawnRect_;
    std::atomic<std::uint64_t> framesPainted_{0};
    std::atomic<std::uint64_t> framesRepeated_{0};
};

}  // namespace nimbra
