#pragma once

#include <QFont>
#include <QStaticText>
#include <QString>
#include <cstddef>
#include <utility>
#include <vector>

namespace nimbra {

// Texts laid out for a font, the last ones used kept, newest first. A text that changes with the data
// (a channel's value, a chart's range) wanders over a few values, and laying a text out costs more than
// drawing it. GUI thread only.
class LaidOutTexts {
  public:
    explicit LaidOutTexts(std::size_t kept) : kept_(kept) {}
    // The text laid out as plain text for the font; valid until the next call.
    const QStaticText& For(const QString& text, const QFont& font);

  private:
    std::size_t kept_;
    QFont font_;
    std::vector<std::pair<QString, QStaticText>> texts_;
};

}  // namespace nimbra
