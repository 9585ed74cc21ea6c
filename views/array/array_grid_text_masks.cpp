/*
 * Draws each text once into a transparent image at the screen's resolution, finds the smallest box
 * that holds inked pixels and keeps their alpha as the text's coverage mask. GridTextMasks caches
 * these masks by text until the font or the resolution changes or the cache fills.
 */
#include "views/array/array_grid_text_masks.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace nimbra {

namespace {

QImage Canvas(QSize size, int dotsPerInchX, int dotsPerInchY) {
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    // The glyphs must be as large as on the screen, whose resolution may differ from an image's.
    canvas.setDotsPerMeterX(static_cast<int>(std::lround(dotsPerInchX / 0.0254)));
    // Dots per metre are dots per inch / 0.0254, so 96 becomes 3780.
    canvas.setDotsPerMeterY(static_cast<int>(std::lround(dotsPerInchY / 0.0254)));
    // A new QImage's pixels are not initialised, so every one is made transparent before drawing.
    canvas.fill(Qt::transparent);
    return canvas;
}

TextMask DrawMask(const QString& text, const QFont& font, int dotsPerInchX, int dotsPerInchY) {
    // The 1×1 canvas only lends its resolution to the metrics.
    QImage canvas = Canvas(QSize(1, 1), dotsPerInchX, dotsPerInchY);
    const QFontMetrics metrics(font, &canvas);
    TextMask mask;
    mask.textWidth = metrics.horizontalAdvance(text);
    mask.textHeight = metrics.height();
    // Glyphs may reach beyond the text's advance and line.
    const int margin = mask.textHeight;
    canvas =
        Canvas(QSize(mask.textWidth + 2 * margin, mask.textHeight + 2 * margin), dotsPerInchX, dotsPerInchY);
    {
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // The baseline sits one ascent below the margin, so the text box's top-left corner is at
        // (margin, margin).
        painter.drawText(QPoint(margin, margin + metrics.ascent()), text);
    }

    int left = canvas.width();
    int right = -1;
    int top = canvas.height();
    int bottom = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            // Premultiplied white has every channel equal to its alpha, so alpha alone is the
            // glyph coverage kept in the mask.
            if (qAlpha(pixels[x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // With no inked pixel the width stays 0, which For() turns into nothing.
    if (right < 0) return mask;
    // For example, margin 16 and a first inked column of 17 give left 1 from the text box.
    mask.left = left - margin;
    mask.top = top - margin;
    mask.width = right - left + 1;
    mask.height = bottom - top + 1;
    mask.coverage.reserve(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height));
    for (int y = top; y <= bottom; ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = left; x <= right; ++x)
            mask.coverage.push_back(static_cast<std::uint8_t>(qAlpha(pixels[x])));
    }
    return mask;
}

}  // namespace

bool GridTextMasks::Use(const QFont& font, int dotsPerInchX, int dotsPerInchY) {
    if (font == font_ && dotsPerInchX == dotsPerInchX_ && dotsPerInchY == dotsPerInchY_) return false;
    font_ = font;
    dotsPerInchX_ = dotsPerInchX;
    dotsPerInchY_ = dotsPerInchY;
    masks_.clear();
    return true;
}

const TextMask* GridTextMasks::For(const std::string& text) {
    auto found = masks_.find(text);
    if (found == masks_.end()) {
        // Past kMaxTexts every mask is dropped before adding, which is why a pointer lasts only
        // until the next call; masks of inkless texts are stored too, so those texts are not drawn
        // again.
        if (masks_.size() >= kMaxTexts) masks_.clear();
        found =
            masks_.emplace(text, DrawMask(QString::fromStdString(text), font_, dotsPerInchX_, dotsPerInchY_))
                .first;
    }
    return found->second.width > 0 ? &found->second : nullptr;
}

}  // namespace nimbra
