#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "views/screen/history_file.h"
#include "views/screen/history_record.h"

class QCheckBox;
class QTableView;
class QTimer;

namespace nimbra {

class HistoryTableModel;

// The History window: the screen view's records as a list, latest TIME on top, and on request in a
// tab-separated file. Records may come from any thread; the list and the file get them in the order
// received, in batches, at most at the screen's rate. Hiding the window keeps
// the list, the file and its open state; the owner stops handing records before it destroys the window.
class CHistoryDlg final : public QDialog, public HistorySink {
    Q_OBJECT
  public:
    // clearOwnersBox clears the owner's History box when EXIT (or Enter) hides the window; the file goes
    // to folder.
    explicit CHistoryDlg(QWidget* owner, std::function<void()> clearOwnersBox,
                         std::filesystem::path folder = std::filesystem::current_path());
    ~CHistoryDlg() override;

    void AddRecord(const HistoryRecord& record) override;
    bool FileOpen() const;

  public slots:
    // The close box hides the window and leaves the owner's box checked.
    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildControls();
    void OnToFileClicked(bool checked);
    void OnClear();
    void OnExit();
    void ShowPending();
    void ReportFileProblem(const std::string& reason);

    std::function<void()> clearOwnersBox_;
    const std::filesystem::path folder_;
    HistoryFile file_;

    // Filled by AddRecord on any thread, emptied into the list on the GUI thread.
    std::mutex pendingMutex_;
    std::vector<HistoryRecord> pending_;
    bool showingScheduled_ = false;

    HistoryTableModel* model_ = nullptr;
    QTableView* list_ = nullptr;
    QCheckBox* toFileBox_ = nullptr;
    QTimer* showTimer_ = nullptr;
};

}  // namespace nimbra
