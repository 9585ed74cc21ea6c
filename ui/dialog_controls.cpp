/*
 * Creates a control panel's fixed-place buttons and labels as children of the given widget, which
 * owns them.
 */
#include "ui/dialog_controls.h"

#include <QPalette>

namespace nimbra {

QPushButton* AddDialogButton(QWidget& parent, const QString& text, const char* objectName, QRect geometry) {
    auto* button = new QPushButton(text, &parent);
    button->setObjectName(objectName);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

QLabel* AddDialogLabel(QWidget& parent, const QString& text, QRect geometry, QColor colour) {
    auto* label = new QLabel(text, &parent);
    label->setGeometry(geometry);
    QPalette palette = label->palette();
    // Only the copied palette's text colour changes; the label keeps the rest of what it
    // inherited.
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace nimbra
