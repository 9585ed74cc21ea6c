#pragma once

#include <QFont>
#include <string>
#include <unordered_map>

#include "views/array/array_grid_raster.h"

namespace nimbra {

// The masks of the texts the grid shows, drawn once per distinct text with the grid's font at its
// screen's resolution and kept for the next paints. The number kept is bounded: beyond it the masks
// start afresh.
class GridTextMasks {
  public:
    static constexpr std::size_t kMaxTexts = 4096;

    // Forgets every mask when the font or the resolution differs from the masks'; true when it did.
    bool Use(const QFont& font, int dotsPerInchX, int dotsPerInchY);
    // Valid until the next call; nothing for a text without ink.
    const TextMask* For(const std::string& text);

  private:
    QFont font_;
    int dotsPerInchX_ = 0;
    int dotsPerInchY_ = 0;
    std::unordered_map<std::string, TextMask> masks_;
};

}  // namespace nimbra
