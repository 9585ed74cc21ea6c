/*
 * Draws a button from two prerendered face images and picks one per paint from its pressed and
 * enabled state. The faces are rendered again only when their numbers or the button's size change.
 */
#include "ui/face_button.h"

#include <QPainter>

#include "assets/button_faces.h"

namespace nimbra {

FaceButton::FaceButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFocusPolicy(Qt::NoFocus);
}

void FaceButton::SetFaces(int up, int down) {
    if (up == up_ && down == down_ && upImage_.size() == size()) return;
    up_ = up;
    down_ = down;
    DrawFaces();
}

// Faces are drawn once per change, not on every repaint.
void FaceButton::DrawFaces() {
    upImage_ = assets::Face(up_, size());
    // Equal faces share one image instead of rendering twice.
    downImage_ = down_ == up_ ? upImage_ : assets::Face(down_, size());
    update();
}

void FaceButton::resizeEvent(QResizeEvent*) {
    DrawFaces();
}

int FaceButton::ShownFace() const {
    return isDown() || !isEnabled() ? down_ : up_;
}

void FaceButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // When up and down are the same face, the up image is drawn either way.
    painter.drawImage(rect(), ShownFace() == up_ ? upImage_ : downImage_);
}

}  // namespace nimbra
