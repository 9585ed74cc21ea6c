#pragma once

#include <QGroupBox>
#include <QPixmap>
#include <QStyle>

namespace nimbra {

// A group box that draws its frame and title once and then copies them. The boxes sit beneath
// controls whose texts change many times a second (a view's fields), and every repaint of such a
// control repaints what lies beneath it: drawing a styled frame and laying out its title again each
// time cost more than the control itself.
class CachedGroupBox final : public QGroupBox {
  public:
    using QGroupBox::QGroupBox;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QPixmap picture_;
    QString pictureTitle_;
    QStyle::State pictureState_{};
    Qt::Alignment pictureAlignment_{};
};

}  // namespace nimbra
