#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

namespace nimbra {

// One graph window as a capture shows it: its outer frame and client rectangles on the screen, the
// picture it draws of itself, and its title.
struct CapturedWindow {
    QRect frame;
    QRect client;
    QImage picture;
    QString title;
};

// The band a title needs; a window whose frame leaves less above its client gets this much in the
// picture, drawn over whatever lies there.
inline constexpr int kCaptureTitleBand = 20;

// The screen area the windows cover, composed from their own drawings: each window's frame filled, its
// title written into the band above its client, and its picture at its client's place. Windows later in
// the list lie over earlier ones. The picture's top-left corner is the area's.
QImage ComposeGraphCapture(const std::vector<CapturedWindow>& windows, const QColor& background);

// Where ComposeGraphCapture draws a window's outer frame, band included, on the screen.
QRect CaptureOutline(const CapturedWindow& window);

}  // namespace nimbra
