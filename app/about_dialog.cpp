/*
 * Builds the fixed-size About box and places its icon, name, date label and default button in
 * dialog units, which ShellDialogRect converts to pixels. The button accepts the dialog.
 */
#include "app/about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "assets/app_icon.h"

namespace nimbra {

namespace {
// "MS Shell Dlg" 8 has base units of 6 × 13 pixels: 1.5 pixels per unit across, 1.625 down.
QRect ShellDialogRect(int x, int y, int width, int height) {
    // Integer division truncates. The whole box, 185 × 111 units, becomes 555/2 = 277 by 1443/8 =
    // 180 pixels.
    return {x * 3 / 2, y * 13 / 8, width * 3 / 2, height * 13 / 8};
}
}  // namespace

CAbout::CAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About NIMBRA");
    setWindowIcon(assets::AppIcon());
    setFixedSize(ShellDialogRect(0, 0, 185, 111).size());

    auto* icon = new QLabel(this);
    icon->setObjectName("aboutIcon");
    icon->setPixmap(assets::AppIcon().pixmap(32, 32));
    icon->setGeometry(ShellDialogRect(11, 17, 21, 20));

    auto* name = new QLabel("NIMBRA", this);
    name->setObjectName("aboutName");
    name->setGeometry(ShellDialogRect(40, 17, 119, 12));

    auto* date = new QLabel("6. Apr. 2011", this);
    date->setObjectName("aboutDate");
    date->setGeometry(ShellDialogRect(40, 33, 119, 12));

    auto* ok = new QPushButton(QString::fromUtf8("확인"), this);
    ok->setObjectName("aboutOk");
    // Being the default button, it is pressed by Enter.
    ok->setDefault(true);
    ok->setGeometry(ShellDialogRect(128, 90, 50, 14));
    // Accepting ends the modal exec() that the caller runs.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace nimbra
