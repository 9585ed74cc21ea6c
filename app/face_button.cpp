/*
 * Draws a button wholly from numbered face images, scaled to its size on each paint: the up face
 * normally, the down face while pressed.
 */
#include "app/face_button.h"

#include <QPainter>

#include "assets/button_faces.h"

namespace nimbra {

FaceButton::FaceButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFocusPolicy(Qt::NoFocus);
}

void FaceButton::SetFaces(int up, int down) {
    up_ = up;
    down_ = down;
    update();
}

int FaceButton::ShownFace() const {
    // A disabled button also shows its down face, so a greyed-out button looks pressed.
    return isDown() || !isEnabled() ? down_ : up_;
}

void FaceButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), assets::Face(ShownFace(), size()));
}

}  // namespace nimbra
