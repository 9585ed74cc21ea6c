/*
 * Builds the frameless rename box around one edit that starts with the channel's name selected,
 * reports each user edit as NameEdited with its channel, and closes the box, which deletes itself
 * on close, as soon as the edit loses focus.
 */
#include "views/channel/c_memo_edit_dlg.h"

#include <QEvent>
#include <QLineEdit>

#include "ui/frameless_window.h"

namespace nimbra {

namespace {

// 91 × 26 dialog units of a 9-point dialog font.
constexpr QSize kBoxSize(160, 49);
constexpr QRect kEditRect(8, 12, 144, 24);
constexpr int kCornerSize = 4;

}  // namespace

CMemoEditDlg::CMemoEditDlg(QWidget* owner, int channel, const QString& name)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint), channel_(channel) {
    setObjectName("renameBox");
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kBoxSize);
    SetRoundedOutline(*this, kCornerSize);
    edit_ = new QLineEdit(name, this);
    edit_->setObjectName("renameEdit");
    edit_->setGeometry(kEditRect);
    edit_->selectAll();
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textEdited, this,
            [this](const QString& text) { emit NameEdited(channel_, text); });
}

bool CMemoEditDlg::eventFilter(QObject* watched, QEvent* event) {
    // The event is still passed on after closing, so the edit handles its own focus loss as usual.
    if (watched == edit_ && event->type() == QEvent::FocusOut) close();
    return QDialog::eventFilter(watched, event);
}

}  // namespace nimbra
