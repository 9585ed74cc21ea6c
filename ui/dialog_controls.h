#pragma once

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>

namespace nimbra {

// A push button of a view's control panel at a fixed place. It never turns into the default button when
// it takes the focus, so Enter in an edit does not press the last button clicked.
QPushButton* AddDialogButton(QWidget& parent, const QString& text, const char* objectName, QRect geometry);

// A label of a view's control panel at a fixed place, in the panel's text colour.
QLabel* AddDialogLabel(QWidget& parent, const QString& text, QRect geometry, QColor colour);

}  // namespace nimbra
