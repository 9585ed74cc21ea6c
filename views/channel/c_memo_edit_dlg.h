#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace nimbra {

// The small box in which a channel is renamed: one edit, no caption, rounded corners. Every change of
// the text is reported at once; the box closes itself when the edit loses the focus.
class CMemoEditDlg final : public QDialog {
    Q_OBJECT

  public:
    CMemoEditDlg(QWidget* owner, int channel, const QString& name);

    int Channel() const { return channel_; }
    QLineEdit& Edit() { return *edit_; }

  signals:
    void NameEdited(int channel, const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int channel_;
    QLineEdit* edit_ = nullptr;
};

}  // namespace nimbra
