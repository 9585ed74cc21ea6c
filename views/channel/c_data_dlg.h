#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/live_view.h"
#include "views/channel/c_memo_edit_dlg.h"
#include "views/channel/channel_graphs.h"
#include "views/channel/channel_pass.h"
#include "views/channel/channel_updater.h"
#include "views/graph/graph_settings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace nimbra {

class ScreenRatePrompt;
class CCharDlg;
class CTextProgressCtrl;

// The dialogs the channel view asks the user through; tests answer them without a user.
struct ChannelViewDialogs {
    // The raw data file to write, or an empty text when the user cancelled.
    std::function<QString(QWidget& parent)> chooseRawFile;
};
ChannelViewDialogs StandardChannelViewDialogs();

// The channel view: 32 channel values as text bars, with a graph window per channel on request, the
// raw values recorded to a CSV file and the graph windows captured to a bitmap. An update thread
// computes every 3 ms; this window shows the newest bars and graphs at most at the screen's rate.
class CDataDlg final : public QDialog, public LiveView {
    Q_OBJECT

  public:
    CDataDlg(QWidget& owner, ViewServices services,
             ChannelViewDialogs dialogs = StandardChannelViewDialogs());
    ~CDataDlg() override;

    QWidget& Window() override { return *this; }
    void StartStop() override;
    void SetRunning(bool running) override { updating_ = running; }
    std::uint64_t PaintCount() const override { return paints_; }
    std::string_view OwnedWindowsName() const override { return "graphs"; }
    std::uint64_t OwnedWindowsPaintCount() const override;
    void OpenOwnedWindow(int channel) override;

    bool IsUpdating() const { return updating_; }
    CTextProgressCtrl& Bar(int channel) { return *bars_[channel]; }
    // The channel's graph window, or null.
    CCharDlg* Graph(int channel) const { return graphs_->Graph(channel); }
    bool GraphOpen(int channel) const { return graphs_->IsOpen(channel); }
    const GraphSettings& SharedGraphSettings() const { return graphSettings_; }
    CMemoEditDlg* RenameBox() const { return renameBox_; }
    ChannelUpdater& Updater() { return *updater_; }

    // The arrows beside a bar: the up arrow renames the channel, the down arrow opens or closes its
    // graph window.
    void OpenRenameBox(int channel);
    void ToggleGraph(int channel);
    // Writes the shown graph windows, as they draw themselves, to "[%y%m%d_%H%M%S].bmp" in the working
    // folder and tells the user which file it wrote, or that there was nothing to capture; returns the
    // file's path, or an empty text when nothing was written.
    QString Capture();
    // Shows what the update thread computed since the last look; the update thread's news prompts it, at
    // most once per screen refresh.
    void ShowLatest();

  public slots:
    // Esc only hides the view; updating goes on.
    void reject() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    static constexpr int kGroupSize = 8;
    // Characters an X Max or Limit text may have, with room for the end of the text.
    static constexpr int kGraphTextCapacity = 10;

    // The controls and their places; defined in c_data_dlg_controls.cpp.
    void BuildControls();
    void Initialise();
    void ConnectHandlers();
    void OnClose();
    void ShowBars();
    void ShowGraphs();
    void OnRangeEdited(int group, const QString& text);
    void OnRawClicked(bool checked);
    void OnNameEdited(int channel, const QString& text);
    void ShowMessage(const char* name, const QString& text, const QString& detail = {});
    void ShowFileError(const char* name, const QString& text, const QString& detail);

    ViewServices services_;
    ChannelViewDialogs dialogs_;
    std::unique_ptr<ChannelUpdater> updater_;
    GraphSettings graphSettings_;
    bool updating_ = false;
    std::array<QString, kChannelCount> names_;
    std::unique_ptr<ChannelGraphs> graphs_;
    QPointer<CMemoEditDlg> renameBox_;
    QString rawPath_;
    std::array<BarUpdate, kChannelCount> takenBars_;
    InputClock::time_point barsInput_{};
    std::uint64_t paints_ = 0;
    bool paintedThisShow_ = false;
    QImage background_;
    // Not a child of the window: it goes once the update thread that prompts it has ended.
    // The bars show new values as soon as a refresh allows, however often the graphs change.
    std::unique_ptr<ScreenRatePrompt> barsPrompt_;
    std::unique_ptr<ScreenRatePrompt> graphsPrompt_;

    std::array<CTextProgressCtrl*, kChannelCount> bars_{};
    std::array<QToolButton*, kChannelCount> renameArrows_{};
    std::array<QToolButton*, kChannelCount> graphArrows_{};
    std::array<QLineEdit*, 4> rangeEdits_{};
    QLineEdit* widthEdit_ = nullptr;
    QLineEdit* heightEdit_ = nullptr;
    QLineEdit* dataMinEdit_ = nullptr;
    QLineEdit* dataMaxEdit_ = nullptr;
    QLineEdit* xMaxEdit_ = nullptr;
    QLineEdit* limitEdit_ = nullptr;
    QCheckBox* hexBox_ = nullptr;
    QCheckBox* rawBox_ = nullptr;
    QCheckBox* deltaBox_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* captureButton_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};

}  // namespace nimbra
