/*
 * Serves laid-out plain texts from a short list ordered newest first and lays a text out only when
 * it is not in the list.
 */
#include "ui/laid_out_texts.h"

#include <QTransform>
#include <algorithm>

namespace nimbra {

const QStaticText& LaidOutTexts::For(const QString& text, const QFont& font) {
    // A new font makes every kept layout stale, so the list starts over.
    if (font != font_) {
        texts_.clear();
        font_ = font;
    }
    auto kept = std::find_if(texts_.begin(), texts_.end(),
                             [&text](const auto& laidOut) { return laidOut.first == text; });
    if (kept == texts_.end()) {
        // At capacity, the oldest entry at the back makes room.
        if (texts_.size() >= kept_) texts_.pop_back();
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.prepare(QTransform(), font);
        texts_.emplace(texts_.begin(), text, std::move(laidOut));
    } else if (kept != texts_.begin()) {
        // Moves the found entry to the front and shifts the newer ones back by one.
        std::rotate(texts_.begin(), kept, kept + 1);
    }
    return texts_.front().second;
}

}  // namespace nimbra
