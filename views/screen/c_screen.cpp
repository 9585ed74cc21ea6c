#include "views/screen/c_screen.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "assets/built_in_picture.h"
#include "assets/gesture_pictures.h"
#include "assets/key_face.h"
#include "assets/view_backgrounds.h"
#include "settings/settings_location.h"
#include "ui/face_button.h"
#include "ui/frameless_window.h"
#include "views/screen/history_dialog.h"

namespace nimbra {

namespace {

constexpr int kCloseWaitMs = 100;
constexpr int kCornerSize = 5;

}  // namespace

void CScreen::HistoryForwarder::AddRecord(const HistoryRecord& record) {
    std::lock_guard lock(mutex_);
    if (target_ != nullptr) target_->AddRecord(record);
}

void CScreen::HistoryForwarder::SetTarget(HistorySink* target) {
    std::lock_guard lock(mutex_);
    target_ = target;
}

void CScreen::WindowTimers::StartTimer(int id, int intervalMs) {
    if (id < 0 || id >= kTimers) return;
    active_[static_cast<std::size_t>(id)] = true;
    QMetaObject::invokeMethod(
        &window_, [window = &window_, id, intervalMs] { window->RunWindowTimer(id, intervalMs); },
        Qt::QueuedConnection);
}

void CScreen::WindowTimers::StopTimer(int id) {
    if (id < 0 || id >= kTimers) return;
    active_[static_cast<std::size_t>(id)] = false;
    QMetaObject::invokeMethod(
        &window_, [window = &window_, id] { window->RunWindowTimer(id, 0); }, Qt::QueuedConnection);
}

namespace {

QSize ScreensExtent() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualSize() : QSize();
}

}  // namespace

CScreen::CScreen(QWidget& owner, ViewServices services)
    : QDialog(&owner, Qt::Window | Qt::FramelessWindowHint),
      services_(std::move(services)),
      showNews_(*this,
                [this] {
                    if (isVisible()) ShowLatest();
                }),
      canvas_(
          [this](int width, int height) {
              QMetaObject::invokeMethod(this, [this, width, height] { ApplyWindowSize(width, height); });
          },
          [](QSize size) { return assets::ViewBackground(size); },
          CanvasImage::LargestWindowFor(ScreensExtent()), [this] { showNews_.Prompt(); }),
      timers_(*this),
      functions_(services_.state, canvas_, timers_, historyForwarder_) {
    setObjectName("screenView");
    setWindowTitle("SCREEN");
    MoveByBody(*this);
    resize(660, 536);
    updater_ = std::make_unique<ScreenUpdater>(
        ScreenCycleSources{services_.state, canvas_, functions_, historyForwarder_}, services_.replies,
        services_.protocolMode, nullptr, [this] { showNews_.Prompt(); });
    updater_->Change([this](ScreenCycles& cycles) { functions_.Attach(cycles); });
    for (int code = 0; code < assets::kGesturePictureCount; ++code)
        canvas_.SetPicture(TouchCanvas::kGesturePictures + code, assets::GesturePicture(code));
    canvas_.SetPicture(TouchCanvas::kKeyFace, assets::KeyFace(false));
    canvas_.SetPicture(TouchCanvas::kLitKeyFace, assets::KeyFace(true));
    viewerImages_[0] = assets::BuiltInPicture(0);
    canvas_.SetPicture(TouchCanvas::kViewerPictures, viewerImages_[0]);
    choosePicture_ = [](QWidget& parent) {
        return QFileDialog::getOpenFileName(&parent, QString(), QString(),
                                            "Image (*.jpg *.jpeg *.png *.bmp *.gif);;All files (*)");
    };
    BuildControls();
    CreateTimers();
    Initialise();
    ConnectHandlers();
    RecordFlushes(*this, services_.latency);
}

void CScreen::CreateTimers() {
    pendingHide_ = new QTimer(this);
    pendingHide_->setSingleShot(true);
    pendingHide_->setInterval(kCloseWaitMs);
    connect(pendingHide_, &QTimer::timeout, this, [this] {
        services_.clearBox();
        hide();
    });
}

CScreen::~CScreen() {
    // The updater thread ends before the canvas and the History window it draws on and writes to.
    updater_.reset();
    historyForwarder_.SetTarget(nullptr);
}

void CScreen::Initialise() {
    SettingsFile& settings = services_.settings;
    // The fields filled below save their keys back; the file is rewritten once for all of them.
    const SettingsFile::WriteBatch fieldsSavedBack(settings);
    const auto saved = [&settings](const char* key, int defaultValue) {
        return settings.GetInt(kNimbraSection, key, defaultValue);
    };
    SwitchDrawGroup(saved("Draw", 0) != 0);
    SwitchPictureGroup(saved("Picture", 0) != 0);
    buttonBox_->setChecked(saved("Button", 0) != 0);
    gestureBox_->setChecked(saved("Gesture", 0) != 0);
    touchCountEnableBox_->setChecked(saved("touchCntButton", 0) != 0);
    const bool autoSize = saved("AutoSize", 0) != 0;
    autoSizeBox_->setChecked(autoSize);
    updater_->Change([autoSize](ScreenCycles& cycles) { cycles.Choices().autoSize = autoSize; });
    // Writing the X and Y fields counts as typing into them: each sizes the canvas.
    xField_->setText("800");
    OnSizeFieldsEdited();
    yField_->setText("480");
    OnSizeFieldsEdited();
    const int lineSize = saved("m_line_size", 10);
    sizeField_->setText(QString::number(lineSize));
    updater_->Change([lineSize](ScreenCycles& cycles) { cycles.Choices().lineSize = lineSize; });
    settings.WriteInt(kNimbraSection, "m_line_size", lineSize);
    // Filling each count field counts as typing into it; the column field comes first, while the row
    // field is still empty.
    keyColumnsField_->setText(QString::number(saved("ButtonColumn", 6)));
    OnKeyCountsEdited();
    keyRowsField_->setText(QString::number(saved("ButtonRow", 4)));
    OnKeyCountsEdited();

    // The panel size is the device's to tell again; until it does, the canvas maps an 800 × 480 panel.
    services_.state.Modify([](AcquisitionData& data) {
        data.screenSizeX = 800;
        data.screenSizeY = 480;
    });
    updater_->Change([](ScreenCycles& cycles) { cycles.ResizeCanvas(); });
    // The view always opens in the Draw function, whatever the four function settings held.
    ChooseFunction(ScreenFunction::Draw);
    ShowLatest();
}

void CScreen::OnSizeFieldsEdited() {
    updater_->Change([x = xField_->text().toStdString(), y = yField_->text().toStdString()](
                         ScreenCycles& cycles) { cycles.SetSizeFields(x, y); });
}

void CScreen::OnHistoryClicked(bool checked) {
    if (checked) {
        if (history_ == nullptr) {
            history_ = new CHistoryDlg(this, [this] {
                historyBox_->setChecked(false);
                OnHistoryClicked(false);
            });
            historyForwarder_.SetTarget(history_);
        }
        history_->show();
    } else if (history_ != nullptr) {
        history_->hide();
    }
    const bool historyOn = checked && history_ != nullptr;
    updater_->Change([historyOn](ScreenCycles& cycles) { cycles.Choices().historyOn = historyOn; });
}

void CScreen::ReplaySought(const CellExtremes&) {
    // A stopped view draws nothing of the frames played, nor does one that reads the bridge board.
    if (!updater_->Running() || services_.protocolMode.load() != 0) return;
    updater_->Change([this](ScreenCycles& cycles) { functions_.ReplaySought(cycles); });
}

void CScreen::StartStop() {
    if (running_) {
        running_ = false;
        updater_->Stop();
        startButton_->setText("START");
    } else {
        // Started again within the X button's wait: the view stays.
        pendingHide_->stop();
        running_ = true;
        startButton_->setText("STOP");
        updater_->Start();
    }
}

void CScreen::StopUpdating() {
    running_ = true;
    StartStop();
}

void CScreen::OnCloseButton() {
    StopUpdating();
    historyBox_->setChecked(false);
    OnHistoryClicked(false);
    // The updater's last cycle ends meanwhile; the window stays responsive.
    pendingHide_->start();
}

void CScreen::closeEvent(QCloseEvent* event) {
    StopUpdating();
    if (history_ != nullptr) {
        historyForwarder_.SetTarget(nullptr);
        updater_->Change([](ScreenCycles& cycles) { cycles.Choices().historyOn = false; });
        delete history_;
        history_ = nullptr;
    }
    historyBox_->setChecked(false);
    services_.clearBox();
    // Hidden, not destroyed: the main window shows it again with its state. (A dialog's own close would
    // ask reject(), which stays put so that Esc does not close the view.)
    hide();
    event->accept();
}

void CScreen::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void CScreen::ApplyWindowSize(int width, int height) {
    resize(width, height);
}

void CScreen::resizeEvent(QResizeEvent* event) {
    SetRoundedOutline(*this, kCornerSize);
    closeButton_->move(width() - closeButton_->width() - 8, 8);
    QDialog::resizeEvent(event);
}

void CScreen::RunWindowTimer(int id, int intervalMs) {
    QTimer*& timer = windowTimers_[static_cast<std::size_t>(id)];
    if (timer == nullptr) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] {
            updater_->Change([this, id](ScreenCycles& cycles) {
                if (timers_.Active(id)) functions_.OnTimer(id, cycles);
            });
        });
    }
    if (intervalMs > 0) {
        timer->start(intervalMs);
    } else {
        timer->stop();
    }
}

void CScreen::ShowLatest() {
    ScreenFields fields;
    if (updater_->TakeFields(fields)) {
        const auto show = [](QLineEdit& field, const std::string& text) {
            const QString shown = QString::fromStdString(text);
            if (field.text() != shown) field.setText(shown);
        };
        show(*statusLine_, fields.status);
        show(*touchCountField_, fields.touchCount);
        show(*xField_, fields.sizeX);
        show(*yField_, fields.sizeY);
    }
    // Only the picture viewer moves the zoom bar; the other functions leave the updater's lock alone.
    if (pictureBox_->isChecked()) ShowZoomBar();
    if (const QRect changed = canvas_.TakeChangedRect(); !changed.isEmpty()) update(changed);
}

void CScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    services_.latency.Showing(canvas_.DrawOnto(painter));
    ++paints_;
}

void CScreen::showEvent(QShowEvent* event) {
    // Shown again within the X button's wait: the view stays.
    pendingHide_->stop();
    // What came while the window was hidden waited for it.
    ShowLatest();
    QDialog::showEvent(event);
}

}  // namespace nimbra
