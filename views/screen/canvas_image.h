#pragma once

#include <QImage>
#include <QPainter>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "views/screen/touch_canvas.h"

namespace nimbra {

// The screen view's drawing: a picture of the window's size that the updater thread and the window's
// handlers draw into, under a lock, and that the window shows over its background. What is drawn stays
// until it is cleared, whatever repaints the window has meanwhile.
class CanvasImage final : public TouchCanvas {
  public:
    // resized is called, on the drawing thread, when a Resize changes the window size it asks for.
    explicit CanvasImage(std::function<void(int windowWidth, int windowHeight)> resized);
    ~CanvasImage() override;

    void Resize(int width, int height) override;
    void FillBackground(int left, int top, int right, int bottom) override;
    void Line(int x1, int y1, int x2, int y2, int width, Rgb colour) override;
    void Ellipse(int left, int top, int right, int bottom, int penWidth, Rgb pen, Rgb fill,
                 bool hollow) override;

    // A frame holds the picture from its first drawing call to its last, so that it is shown whole.
    void BeginFrame() override { mutex_.lock(); }
    void EndFrame() override { mutex_.unlock(); }

    // Copies the picture into `shown` when something was drawn since the last copy; false otherwise,
    // also while a frame is being drawn: the window shows it at a later tick rather than wait for it.
    bool TakeIfChanged(QImage& shown);
    QSize WindowSize() const;

  private:
    QPainter& Painter();
    void Drawn() { changed_ = true; }

    std::function<void(int, int)> resized_;
    // Recursive: the drawing calls of a frame lock it again inside the frame's own lock.
    mutable std::recursive_mutex mutex_;
    QImage image_;
    std::unique_ptr<QPainter> painter_;
    bool changed_ = true;
};

}  // namespace nimbra
