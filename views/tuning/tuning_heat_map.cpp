/*
 * Lays out and paints a TuningMap as a grid of square cells with row and column numbers, per-cell
 * values, outlines around framed nodes, and a colour legend with its caption. LayoutNow derives
 * the cell size, grid origin, label steps and legend bar from the widget's present size and font
 * each time it is called, so CellRect and LegendBar give the same geometry a paint at that size
 * would use. paintEvent computes the layout and the value range once, then runs PaintCells,
 * PaintCellTexts, PaintHeaders and PaintLegend in that order. PaintCells fills cellColours_, and
 * PaintCellTexts takes both its node count and its text colours from it, so the cells must be
 * painted first. Prepared text layouts are kept between paints, keyed by the text, for one font at
 * a time.
 */
#include "views/tuning/tuning_heat_map.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <algorithm>
#include <cmath>

#include "tools/noise/heat_map.h"
#include "views/array/rgb_qcolor.h"

namespace nimbra::tuning {

namespace {

constexpr int kMargin = 6;
constexpr int kHeaderGap = 4;  // between the headers' numbers and the cells
constexpr int kLegendGap = 10;
constexpr int kLegendBarHeight = 14;
constexpr int kLegendTickLength = 4;
constexpr int kLegendMinimumWidth = 200;
constexpr int kLegendTextGap = 4;
constexpr int kCellTextPadding = 2;         // each side, so a text never touches the cell's edge
constexpr int kSmallestCellTextPixels = 7;  // below this a number is not worth reading
constexpr int kLargestCellTextPixels = 20;
constexpr double kCellTextShareOfCell = 0.45;
// Once the cache holds more than this many layouts, the next text pass empties it and starts
// again.
constexpr std::size_t kMostTextLayouts = 4096;
// Cell sizes, in pixels, assumed by sizeHint and minimumSizeHint.
constexpr int kHintCell = 28;
constexpr int kMinimumHintCell = 6;
// Grid size the size hints assume while the map has no cells, so the widget asks for room before
// the first frame arrives.
constexpr int kNoMapColumns = 16;
constexpr int kNoMapRows = 9;
const QColor kNoMapTextColour(128, 128, 128);

// Header numbers are shown every first, second, fifth, tenth … row or column, the smallest such step
// that leaves each number the room it needs.
int LabelStep(int neededPixels, int cell) {
    // Ceiling of the pixels needed over the cell size, in whole cells; e.g. 30 pixels at cell 8
    // gives (30+7)/8 = 4, and the loop tries 1, 2 and then returns 5.
    const int needed = (neededPixels + cell - 1) / std::max(cell, 1);
    for (int decade = 1;; decade *= 10)
        for (const int step : {1, 2, 5})
            if (step * decade >= needed) return step * decade;
}

// A node past the end of values counts as having no value, so it is painted in the no-value colour
// and gets no text.
std::optional<double> ValueAt(const TuningMap& map, std::size_t node) {
    return node < map.values.size() ? map.values[node] : std::nullopt;
}

bool HasCells(const TuningMap& map) {
    return map.rows > 0 && map.columns > 0;
}

// Room for the map's cells at this size, the headers, the legend and the caption.
QSize SizeWithCells(const TuningMap& map, const QFontMetrics& metrics, int cell) {
    const int columns = HasCells(map) ? map.columns : kNoMapColumns;
    const int rows = HasCells(map) ? map.rows : kNoMapRows;
    const int rowHeaderCharacters = 3;
    const int textLines = 3;  // column numbers, the legend's values and the caption
    // Row headers are estimated as three average characters, where LayoutNow measures the real
    // numbers. For example, with no map at kHintCell the width is 12 + 3 average characters + 4 +
    // 16*28.
    return {2 * kMargin + rowHeaderCharacters * metrics.averageCharWidth() + kHeaderGap + columns * cell,
            2 * kMargin + rows * cell + textLines * metrics.height() + kHeaderGap + kLegendGap +
                kLegendBarHeight + kLegendTickLength};
}

// Characters, not bytes: "∞" is one.
std::size_t CharactersIn(const std::string& text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a multi-byte
    // character counts once when the longest cell text is picked.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }));
}

}  // namespace

// Geometry for one widget size. It is left at its defaults (cell 0) when the map has no cells.
struct TuningHeatMap::Layout {
    int cell = 0;
    QPoint gridTopLeft;
    int rowHeaderWidth = 0;
    int rowLabelStep = 1;
    int columnLabelStep = 1;
    QRect legendBar;
};

TuningHeatMap::TuningHeatMap(QWidget* parent) : QWidget(parent) {
    // paintEvent fills its whole rectangle itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TuningHeatMap::Show(TuningMap map) {
    map_ = std::move(map);
    update();
}

TuningHeatMap::Layout TuningHeatMap::LayoutNow() const {
    Layout layout;
    // Callers never draw with this empty layout: paintEvent returns before using it, and CellRect
    // rejects every cell because rows or columns is 0.
    if (!HasCells(map_)) return layout;
    const QFontMetrics metrics = fontMetrics();
    const int lastRow = map_.firstRow + map_.rows - 1;
    // The width is measured on the first and last row numbers, plus the gap between the numbers
    // and the cells.
    layout.rowHeaderWidth = std::max(metrics.horizontalAdvance(QString::number(map_.firstRow)),
                                     metrics.horizontalAdvance(QString::number(lastRow))) +
                            kHeaderGap;
    const int columnHeaderHeight = metrics.height() + kHeaderGap;
    // Gap, bar and ticks, then two text lines: the legend's values and the caption.
    const int legendHeight = kLegendGap + kLegendBarHeight + kLegendTickLength + 2 * metrics.height();

    const int roomWide = width() - 2 * kMargin - layout.rowHeaderWidth;
    const int roomHigh = height() - 2 * kMargin - columnHeaderHeight - legendHeight;
    // The largest square cell that fits both ways, never below 1 pixel. For example, 300 pixels
    // over 10 columns gives 30 and 200 over 8 rows gives 25, so the cell is 25.
    layout.cell = std::max(1, std::min(roomWide / map_.columns, roomHigh / map_.rows));

    const int gridWidth = map_.columns * layout.cell;
    // Centres the row headers and the grid together, but never starts left of the margin.
    const int left = std::max(kMargin, (width() - layout.rowHeaderWidth - gridWidth) / 2);
    layout.gridTopLeft = QPoint(left + layout.rowHeaderWidth, kMargin + columnHeaderHeight);

    const int lastColumn = map_.firstColumn + map_.columns - 1;
    const int widestColumnLabel = std::max(metrics.horizontalAdvance(QString::number(map_.firstColumn)),
                                           metrics.horizontalAdvance(QString::number(lastColumn)));
    // A column label needs its widest number plus a gap; a row label needs one line of height.
    layout.columnLabelStep = LabelStep(widestColumnLabel + kHeaderGap, layout.cell);
    layout.rowLabelStep = LabelStep(metrics.height(), layout.cell);

    // The legend is as wide as the cells, but wide enough for its values when the array is narrow.
    const int legendWidth = std::min(std::max(gridWidth, kLegendMinimumWidth), width() - 2 * kMargin);
    // Centred under the grid and kept inside the margins. The outer max keeps the clamp's upper
    // bound at or above its lower one when the widget is narrower than the legend plus margins.
    const int legendLeft = std::clamp(layout.gridTopLeft.x() + (gridWidth - legendWidth) / 2, kMargin,
                                      std::max(kMargin, width() - kMargin - legendWidth));
    layout.legendBar = QRect(legendLeft, layout.gridTopLeft.y() + map_.rows * layout.cell + kLegendGap,
                             std::max(legendWidth, 1), kLegendBarHeight);
    return layout;
}

QRect TuningHeatMap::CellRect(int windowRow, int windowColumn) const {
    // Any cell outside the window gives an empty rectangle.
    if (windowRow < 0 || windowRow >= map_.rows || windowColumn < 0 || windowColumn >= map_.columns)
        return {};
    const Layout layout = LayoutNow();
    return {layout.gridTopLeft.x() + windowColumn * layout.cell,
            layout.gridTopLeft.y() + windowRow * layout.cell, layout.cell, layout.cell};
}

QRect TuningHeatMap::LegendBar() const {
    return LayoutNow().legendBar;
}

QSize TuningHeatMap::sizeHint() const {
    return SizeWithCells(map_, fontMetrics(), kHintCell);
}

QSize TuningHeatMap::minimumSizeHint() const {
    const QSize size = SizeWithCells(map_, fontMetrics(), kMinimumHintCell);
    // Never narrower than half the legend's minimum width, however narrow the array.
    return {std::max(size.width(), kLegendMinimumWidth / 2), size.height()};
}

void TuningHeatMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!HasCells(map_)) {
        painter.setPen(kNoMapTextColour);
        painter.drawText(rect(), Qt::AlignCenter, tr("No frames yet"));
        return;
    }
    const Layout layout = LayoutNow();
    // One range is shared by the cells and the legend, so a colour means the same value in both.
    const MapRange range = RangeOf(map_);
    PaintCells(painter, layout, range);
    PaintCellTexts(painter, layout);
    PaintHeaders(painter, layout);
    PaintLegend(painter, layout, range);
}

void TuningHeatMap::PaintCells(QPainter& painter, const Layout& layout, const MapRange& range) {
    const std::size_t nodes = static_cast<std::size_t>(map_.rows) * static_cast<std::size_t>(map_.columns);
    // Resizing keeps the vector's storage from earlier paints. Its size is what PaintCellTexts
    // uses as the node count.
    cellColours_.resize(nodes);
    for (std::size_t node = 0; node < nodes; ++node) {
        const std::optional<double> value = ValueAt(map_, node);
        cellColours_[node] = value ? ColourOf(*value, map_.scale, range) : kNoValueColour;
        // Nodes are row-major, so node / columns is the row and node % columns is the column.
        const int row = static_cast<int>(node / static_cast<std::size_t>(map_.columns));
        const int column = static_cast<int>(node % static_cast<std::size_t>(map_.columns));
        painter.fillRect(layout.gridTopLeft.x() + column * layout.cell,
                         layout.gridTopLeft.y() + row * layout.cell, layout.cell, layout.cell,
                         ToQColor(cellColours_[node]));
    }

    const QColor frameColour = ToQColor(noise::kHeatMapMarkColour);
    // The thickness is capped at the cell size, so the four strips stay inside the cell. Frames
    // are drawn after every cell has been filled, so no neighbouring fill covers them.
    const int thickness = std::min(noise::kHeatMapMarkWidth, layout.cell);
    for (const std::size_t node : map_.framed) {
        // Framed indices beyond the grid are ignored.
        if (node >= nodes) continue;
        const int left = layout.gridTopLeft.x() + static_cast<int>(node % map_.columns) * layout.cell;
        const int top = layout.gridTopLeft.y() + static_cast<int>(node / map_.columns) * layout.cell;
        painter.fillRect(left, top, layout.cell, thickness, frameColour);
        painter.fillRect(left, top + layout.cell - thickness, layout.cell, thickness, frameColour);
        painter.fillRect(left, top, thickness, layout.cell, frameColour);
        painter.fillRect(left + layout.cell - thickness, top, thickness, layout.cell, frameColour);
    }
}

void TuningHeatMap::PaintCellTexts(QPainter& painter, const Layout& layout) {
    // Room inside the padding; e.g. a 20-pixel cell leaves 16, and below 7 no numbers are drawn.
    const int room = layout.cell - 2 * kCellTextPadding;
    if (room < kSmallestCellTextPixels) return;
    const std::size_t nodes = cellColours_.size();
    cellTexts_.resize(nodes);
    std::size_t longestNode = 0;
    std::size_t mostCharacters = 0;
    for (std::size_t node = 0; node < nodes; ++node) {
        const std::optional<double> value = ValueAt(map_, node);
        // A node with no value gets an empty text, which has zero characters and is skipped when
        // drawing.
        cellTexts_[node] = value ? CellText(*value, map_.decimals) : std::string();
        const std::size_t characters = CharactersIn(cellTexts_[node]);
        if (characters > mostCharacters) {
            mostCharacters = characters;
            longestNode = node;
        }
    }
    // No node has a value, so there is nothing to write.
    if (mostCharacters == 0) return;

    // Every cell gets the same size of text, the largest at which the longest text fits: digits are all
    // of one width, so the longest text is the widest.
    QFont cellFont = font();
    const QString longest = QString::fromStdString(cellTexts_[longestNode]);
    // Starts at 45% of the cell, capped at 20 pixels (a 30-pixel cell starts at 13). It steps down
    // a pixel at a time until the longest text's width and the line height both fit the room, and
    // gives up below 7.
    int pixels = std::min(kLargestCellTextPixels, static_cast<int>(layout.cell * kCellTextShareOfCell));
    for (; pixels >= kSmallestCellTextPixels; --pixels) {
        cellFont.setPixelSize(pixels);
        const QFontMetrics metrics(cellFont);
        if (metrics.horizontalAdvance(longest) <= room && metrics.height() <= room) break;
    }
    if (pixels < kSmallestCellTextPixels) return;

    // Laying a text out costs far more than drawing it, and a map shows few distinct numbers: each is
    // laid out once for the font and kept.
    if (cellFont != textLayoutFont_ || textLayouts_.size() > kMostTextLayouts) {
        textLayouts_.clear();
        textLayoutFont_ = cellFont;
    }
    painter.setFont(cellFont);
    for (std::size_t node = 0; node < nodes; ++node) {
        if (cellTexts_[node].empty()) continue;
        auto found = textLayouts_.find(cellTexts_[node]);
        if (found == textLayouts_.end()) {
            QStaticText layoutOfText(QString::fromStdString(cellTexts_[node]));
            layoutOfText.setTextFormat(Qt::PlainText);
            // Preparing with the painter's identity transform and this font means drawStaticText
            // can reuse the layout instead of laying it out again.
            layoutOfText.prepare(QTransform(), cellFont);
            found = textLayouts_.emplace(cellTexts_[node], std::move(layoutOfText)).first;
        }
        const QSizeF size = found->second.size();
        const int row = static_cast<int>(node / static_cast<std::size_t>(map_.columns));
        const int column = static_cast<int>(node % static_cast<std::size_t>(map_.columns));
        const QPointF centre(layout.gridTopLeft.x() + (column + 0.5) * layout.cell,
                             layout.gridTopLeft.y() + (row + 0.5) * layout.cell);
        // The text colour is chosen against the cell's own colour, so numbers stay readable on
        // light and dark cells.
        painter.setPen(ToQColor(TextColourOn(cellColours_[node])));
        // Moves back by half the text's size, so the text is centred on the cell.
        painter.drawStaticText(centre - QPointF(size.width() / 2, size.height() / 2), found->second);
    }
}

void TuningHeatMap::PaintHeaders(QPainter& painter, const Layout& layout) const {
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const int lineHeight = fontMetrics().height();
    // Labels every rowLabelStep-th row, starting with the first.
    for (int row = 0; row < map_.rows; row += layout.rowLabelStep)
        painter.drawText(
            QRect(layout.gridTopLeft.x() - layout.rowHeaderWidth, layout.gridTopLeft.y() + row * layout.cell,
                  layout.rowHeaderWidth - kHeaderGap, layout.cell),
            Qt::AlignRight | Qt::AlignVCenter, QString::number(map_.firstRow + row));
    for (int column = 0; column < map_.columns; column += layout.columnLabelStep) {
        // Centred on the column, wider than it when the numbers are shown only every few columns.
        const int centre = layout.gridTopLeft.x() + column * layout.cell + layout.cell / 2;
        // When labels skip columns, each label gets the width of the whole step, so a wide number
        // is not clipped.
        const int labelWidth = layout.columnLabelStep * layout.cell;
        painter.drawText(QRect(centre - labelWidth / 2, layout.gridTopLeft.y() - kHeaderGap - lineHeight,
                               labelWidth, lineHeight),
                         Qt::AlignHCenter | Qt::AlignBottom, QString::number(map_.firstColumn + column));
    }
}

void TuningHeatMap::PaintLegend(QPainter& painter, const Layout& layout, const MapRange& range) const {
    const QRect bar = layout.legendBar;
    // A one-pixel-high strip; drawImage stretches it to the bar's height.
    QImage shades(bar.width(), 1, QImage::Format_RGB32);
    for (int x = 0; x < bar.width(); ++x) {
        // along runs from 0 to 1 across the bar; e.g. x = 100 on a 201-pixel bar gives 0.5. A
        // 1-pixel bar shows the high end.
        const double along = bar.width() > 1 ? static_cast<double>(x) / (bar.width() - 1) : 1.0;
        const Rgb colour = ColourOf(range.low + along * (range.high - range.low), map_.scale, range);
        shades.setPixel(x, 0, qRgb(colour.red, colour.green, colour.blue));
    }
    painter.drawImage(bar, shades);

    const QColor textColour = palette().color(QPalette::WindowText);
    painter.setPen(textColour);
    const QFontMetrics metrics = fontMetrics();
    const int textTop = bar.bottom() + 1 + kLegendTickLength;
    const std::vector<LegendTick> ticks = LegendTicks(map_, range);
    const auto tickX = [&](const LegendTick& tick) {
        // A tick's position, from 0 to 1, is mapped onto the bar's pixel columns.
        return bar.left() + static_cast<int>(std::lround(tick.position * (bar.width() - 1)));
    };
    const auto textRect = [&](const LegendTick& tick) {
        const int textWidth = metrics.horizontalAdvance(QString::fromStdString(tick.text));
        // Keeps each value's text inside the widget, even when the tick sits near an edge.
        const int left = std::clamp(tickX(tick) - textWidth / 2, 0, std::max(0, width() - textWidth));
        return QRect(left, textTop, textWidth, metrics.height());
    };
    // Both ends always carry their value; a value between them only where it does not run into another.
    const QRect lowText = textRect(ticks.front());
    const QRect highText = textRect(ticks.back());
    QRect previousText;
    for (const LegendTick& tick : ticks) {
        // Every tick gets its mark, even when its text is skipped below.
        painter.fillRect(tickX(tick), bar.bottom() + 1, 1, kLegendTickLength, textColour);
        const QRect text = textRect(tick);
        // The ends are found by address, so an inner tick with the same text as an end is still
        // treated as inner.
        const bool end = &tick == &ticks.front() || &tick == &ticks.back();
        // Widened by kLegendTextGap on each side, so values that are kept stay visibly apart.
        const QRect spaced = text.adjusted(-kLegendTextGap, 0, kLegendTextGap, 0);
        if (!end &&
            (spaced.intersects(lowText) || spaced.intersects(highText) || spaced.intersects(previousText)))
            continue;
        painter.drawText(text, Qt::AlignCenter, QString::fromStdString(tick.text));
        previousText = text;
    }
    // The caption goes on the line below the values, centred under the bar.
    painter.drawText(QRect(bar.left(), textTop + metrics.height(), bar.width(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(map_.caption));
}

}  // namespace nimbra::tuning
