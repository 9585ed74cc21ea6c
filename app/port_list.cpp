#include "app/port_list.h"

#include <QFocusEvent>

namespace nimbra {

PortList::PortList(std::function<void()> refill, QWidget* parent)
    : QComboBox(parent), refill_(std::move(refill)) {}

void PortList::showPopup() {
    refill_();
    QComboBox::showPopup();
}

void PortList::focusInEvent(QFocusEvent* event) {
    // A click opens the drop-down, which lists the ports itself: one scan per visit is enough.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::MouseFocusReason) refill_();
    QComboBox::focusInEvent(event);
}

}  // namespace nimbra
