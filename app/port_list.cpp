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
    if (event->reason() != Qt::PopupFocusReason) refill_();
    QComboBox::focusInEvent(event);
}

}  // namespace nimbra
