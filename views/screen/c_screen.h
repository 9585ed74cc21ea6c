#pragma once

#include <QDialog>
#include <QImage>
#include <array>
#include <memory>
#include <mutex>

#include "ui/live_view.h"
#include "ui/screen_rate_prompt.h"
#include "views/screen/canvas_image.h"
#include "views/screen/function_timers.h"
#include "views/screen/screen_fields.h"
#include "views/screen/screen_function_set.h"
#include "views/screen/screen_updater.h"

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;

namespace nimbra {

class CHistoryDlg;
class FaceButton;

// The screen view: where the fingers are, live, on a canvas that stands for the touch panel, drawn as
// dots, strokes or pointer markers; the key panel, gestures and pictures share the canvas. An updater
// thread computes and draws into the view's own picture; this window shows it at most at the screen's
// rate.
class CScreen final : public QDialog, public LiveView {
    Q_OBJECT
  public:
    CScreen(QWidget& owner, ViewServices services);
    ~CScreen() override;

    QWidget& Window() override { return *this; }
    void StartStop() override;
    void SetRunning(bool running) override { running_ = running; }
    bool WantsLineMode() const override;
    std::uint64_t PaintCount() const override { return paints_; }
    // The canvas shows the sought frame's touch as playing through would have drawn it.
    void ReplaySought(const CellExtremes& extremes) override;

    bool IsUpdating() const { return updater_->Running(); }
    // Where Insert Pic asks for a picture file: an empty text when the user cancelled.
    void SetPictureChooser(std::function<QString(QWidget& parent)> choose) {
        choosePicture_ = std::move(choose);
    }
    CHistoryDlg* History() const { return history_; }
    // The picture the window shows: the background and the drawing on it.
    QImage ShownCanvas() const { return canvas_.Picture(); }

  public slots:
    // Esc is swallowed: the view closes by its X button or the main window's box.
    void reject() override {}

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Hands the cycles' records to the History window while it exists; any thread.
    class HistoryForwarder final : public HistorySink {
      public:
        void AddRecord(const HistoryRecord& record) override;
        void SetTarget(HistorySink* target);

      private:
        std::mutex mutex_;
        HistorySink* target_ = nullptr;
    };

    // The functions' numbered timers as window timers; each fires through the updater, so that it never
    // meets a cycle. Started and stopped under the updater's lock, from any thread.
    class WindowTimers final : public FunctionTimers {
      public:
        static constexpr int kTimers = 16;
        explicit WindowTimers(CScreen& window) : window_(window) {}
        void StartTimer(int id, int intervalMs) override;
        void StopTimer(int id) override;
        // Under the updater's lock: a tick that was already on its way when its timer stopped is dropped.
        bool Active(int id) const { return id >= 0 && id < kTimers && active_[static_cast<std::size_t>(id)]; }

      private:
        CScreen& window_;
        std::array<bool, kTimers> active_{};
    };

    void BuildControls();
    void CreateTimers();
    void Initialise();
    void ConnectHandlers();
    void ShowLatest();
    void ShowZoomBar();
    void ChooseFunction(ScreenFunction function);
    void RestoreBackground(ScreenCycles& cycles);
    void SwitchDrawGroup(bool on);
    void SwitchPictureGroup(bool on);
    void OnDrawMode(DrawMode mode);
    void OnSizeFieldsEdited();
    void OnHistoryClicked(bool checked);
    void OnCloseButton();
    void StopUpdating();
    void ApplyWindowSize(int width, int height);
    void RunWindowTimer(int id, int intervalMs);
    void OnInsertPicture();
    void OnDeletePicture();
    void OnKeyCountsEdited();
    void ShowMessage(const char* name, const QString& text);

    ViewServices services_;
    HistoryForwarder historyForwarder_;
    // Shows the updater's and the canvas's news at most once per screen refresh; made before them, as
    // they prompt it.
    ScreenRatePrompt showNews_;
    CanvasImage canvas_;
    WindowTimers timers_;
    ScreenFunctionSet functions_;
    std::array<QTimer*, WindowTimers::kTimers> windowTimers_{};
    // The picture viewer's pictures by slot; slot 0 is the built-in one.
    std::array<QImage, PictureViewer::kMaxPictures> viewerImages_;
    std::function<QString(QWidget&)> choosePicture_;
    std::unique_ptr<ScreenUpdater> updater_;
    CHistoryDlg* history_ = nullptr;
    ScreenFields shownFields_;
    bool running_ = false;
    std::uint64_t paints_ = 0;
    // The X button's hide, after the updater's last cycle; cancelled when the view is shown or started
    // again first.
    QTimer* pendingHide_ = nullptr;

    QCheckBox* drawBox_ = nullptr;
    QRadioButton* dotRadio_ = nullptr;
    QRadioButton* lineRadio_ = nullptr;
    QRadioButton* mouseRadio_ = nullptr;
    QLineEdit* sizeField_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QCheckBox* pictureBox_ = nullptr;
    QPushButton* insertPictureButton_ = nullptr;
    QPushButton* deletePictureButton_ = nullptr;
    QCheckBox* zoomBox_ = nullptr;
    QCheckBox* rotateBox_ = nullptr;
    QProgressBar* zoomBar_ = nullptr;
    QSlider* opacityBar_ = nullptr;
    QCheckBox* gestureBox_ = nullptr;
    QCheckBox* buttonBox_ = nullptr;
    QLineEdit* keyColumnsField_ = nullptr;
    QLineEdit* keyRowsField_ = nullptr;
    QLineEdit* touchCountField_ = nullptr;
    QLineEdit* xField_ = nullptr;
    QLineEdit* yField_ = nullptr;
    QCheckBox* autoSizeBox_ = nullptr;
    QCheckBox* touchCountEnableBox_ = nullptr;
    QCheckBox* historyBox_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QLineEdit* statusLine_ = nullptr;
    FaceButton* closeButton_ = nullptr;
};

}  // namespace nimbra
