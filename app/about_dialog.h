#pragma once

#include <QDialog>

namespace nimbra {

// The About box: the product name and its date, closed with its one button.
class CAbout final : public QDialog {
    Q_OBJECT
  public:
    explicit CAbout(QWidget* parent = nullptr);
};

}  // namespace nimbra
