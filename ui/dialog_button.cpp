/*
 * Creates a named child push button at a fixed geometry, owned by its parent, that does not become
 * the default button when focused.
 */
#include "ui/dialog_button.h"

namespace nimbra {

QPushButton* AddDialogButton(QWidget& parent, const QString& text, const char* objectName, QRect geometry) {
    auto* button = new QPushButton(text, &parent);
    button->setObjectName(objectName);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

}  // namespace nimbra
