#pragma once

#include <QAbstractButton>
#include <QImage>

namespace nimbra {

// A button drawn entirely by its picture: the up face normally, the down face while pressed (and while
// disabled, as the I2C panel's SEND shows). Its text stays for keyboard mnemonics and accessibility.
class FaceButton final : public QAbstractButton {
    Q_OBJECT
  public:
    FaceButton(const QString& text, QWidget* parent);

    void SetFaces(int up, int down);
    int UpFace() const { return up_; }
    int DownFace() const { return down_; }
    // The face on screen now.
    int ShownFace() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void DrawFaces();

    int up_ = 0;
    int down_ = 0;
    QImage upImage_;
    QImage downImage_;
};

}  // namespace nimbra
