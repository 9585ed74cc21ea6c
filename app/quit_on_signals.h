#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace nimbra {

// Ends the event loop with exit code 0 when the program is asked to end by SIGTERM (a shutdown, a
// `kill`), SIGINT (Ctrl-C in its terminal) or SIGHUP (its terminal or SSH session closed). The program
// then closes as it does when its window is closed: the run stopped, the views' threads joined, the
// settings saved and its temporary files removed. A signal the program was started with ignored (as
// `nohup` ignores SIGHUP) stays ignored. One per program, made after the application object.
class QuitOnSignals final : public QObject {
  public:
    QuitOnSignals();
    ~QuitOnSignals() override;
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

  private:
    void OnSignalled();

    int readEnd_ = -1;
    int writeEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace nimbra
