#pragma once

#include <QComboBox>
#include <functional>

class QFocusEvent;

namespace nimbra {

// The main window's port list. It lists the ports afresh whenever the user comes to it (tabbing into it,
// or clicking it, which opens its drop-down), so that an adapter plugged in meanwhile shows up. Focus
// coming back from its own drop-down is not such a visit: the entry picked there is taken only after
// that, and would be lost with the entries it was picked from.
class PortList final : public QComboBox {
    Q_OBJECT

  public:
    PortList(std::function<void()> refill, QWidget* parent);

    void showPopup() override;

  protected:
    void focusInEvent(QFocusEvent* event) override;

  private:
    std::function<void()> refill_;
};

}  // namespace nimbra
