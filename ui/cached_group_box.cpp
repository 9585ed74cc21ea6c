/*
 * Keeps a pixmap of the group box's styled frame and title and redraws it only when something that
 * shapes it changes. paintEvent compares the pixel size and the option's title, state and
 * alignment with those the pixmap was made for. changeEvent drops the pixmap on style, font,
 * palette, enabled and direction changes, which that comparison would miss.
 */
#include "ui/cached_group_box.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

namespace nimbra {

void CachedGroupBox::paintEvent(QPaintEvent*) {
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const qreal ratio = devicePixelRatioF();
    // Device pixels keep the copy sharp: a 100 × 40 box at ratio 2 gets a 200 × 80 pixmap.
    const QSize pixels = size() * ratio;
    if (picture_.size() != pixels || pictureTitle_ != option.text || pictureState_ != option.state ||
        pictureAlignment_ != option.textAlignment) {
        picture_ = QPixmap(pixels);
        picture_.setDevicePixelRatio(ratio);
        picture_.fill(Qt::transparent);
        QStylePainter painter(&picture_, this);
        // A painter on a widget starts with the widget's font and pen; one on a picture does not.
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        painter.drawComplexControl(QStyle::CC_GroupBox, option);
        pictureTitle_ = option.text;
        pictureState_ = option.state;
        pictureAlignment_ = option.textAlignment;
    }
    QPainter(this).drawPixmap(0, 0, picture_);
}

void CachedGroupBox::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::PaletteChange:
        case QEvent::EnabledChange:
        case QEvent::LayoutDirectionChange:
            // A null pixmap's size matches no widget size, so the next paint redraws.
            picture_ = QPixmap();
            break;
        default:
            break;
    }
    QGroupBox::changeEvent(event);
}

}  // namespace nimbra
