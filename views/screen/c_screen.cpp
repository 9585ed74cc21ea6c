#include "views/screen/c_screen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>

#include "assets/built_in_picture.h"
#include "assets/face_numbers.h"
#include "assets/gesture_pictures.h"
#include "assets/key_face.h"
#include "assets/view_backgrounds.h"
#include "settings/settings_location.h"
#include "ui/face_button.h"
#include "ui/frameless_window.h"
#include "views/array/array_analysis.h"
#include "views/screen/history_dialog.h"

namespace nimbra {

namespace {

constexpr int kCloseWaitMs = 100;
constexpr int kCornerSize = 5;
const QColor kLabelColour(50, 50, 50);
constexpr const char* kStyleSheet =
    "QGroupBox { border: 1px solid rgb(120,120,120); border-radius: 3px; margin-top: 10px; }"
    "QGroupBox::title { subcontrol-origin: margin; left: 6px; color: rgb(255,50,50); }"
    "QGroupBox#dataGroup::title { background: rgb(211,211,211); }"
    "QGroupBox#functionGroup::title { background: rgb(155,155,155); }";

QString Flag(bool on) {
    return on ? "1" : "0";
}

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
      canvas_(
          [this](int width, int height) {
              QMetaObject::invokeMethod(this, [this, width, height] { ApplyWindowSize(width, height); });
          },
          [](QSize size) { return assets::ViewBackground(size); },
          CanvasImage::LargestWindowFor(ScreensExtent())),
      timers_(*this),
      functions_(services_.state, canvas_, timers_, historyForwarder_) {
    setObjectName("screenView");
    setWindowTitle("SCREEN");
    MoveByBody(*this);
    resize(660, 536);
    updater_ = std::make_unique<ScreenUpdater>(
        ScreenCycleSources{services_.state, canvas_, functions_, historyForwarder_}, services_.replies,
        services_.protocolMode);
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
}

void CScreen::CreateTimers() {
    pendingHide_ = new QTimer(this);
    pendingHide_->setSingleShot(true);
    pendingHide_->setInterval(kCloseWaitMs);
    connect(pendingHide_, &QTimer::timeout, this, [this] {
        services_.clearBox();
        hide();
    });

    screenTick_ = new QTimer(this);
    screenTick_->setInterval(ScreenTickMs(*this));
    connect(screenTick_, &QTimer::timeout, this, &CScreen::ShowLatest);
}

CScreen::~CScreen() {
    // The updater thread ends before the canvas and the History window it draws on and writes to.
    updater_.reset();
    historyForwarder_.SetTarget(nullptr);
}

bool CScreen::WantsLineMode() const {
    // The Line radio keeps its choice while another function is on; only drawing lines asks for them.
    return drawBox_->isChecked() && lineRadio_->isChecked();
}

void CScreen::BuildControls() {
    setStyleSheet(kStyleSheet);
    const auto group = [this](const QString& title, const char* name, QRect geometry) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(name);
        box->setGeometry(geometry);
        return box;
    };
    const auto label = [this](const QString& text, QRect geometry) {
        auto* widget = new QLabel(text, this);
        widget->setGeometry(geometry);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, kLabelColour);
        widget->setPalette(palette);
        return widget;
    };
    const auto transparent = [](QAbstractButton* button, const char* name, QRect geometry) {
        button->setObjectName(name);
        button->setGeometry(geometry);
        QPalette palette = button->palette();
        palette.setColor(QPalette::WindowText, kLabelColour);
        button->setPalette(palette);
        return button;
    };
    const auto check = [this, &transparent](const QString& text, const char* name, QRect geometry) {
        return static_cast<QCheckBox*>(transparent(new QCheckBox(text, this), name, geometry));
    };
    const auto radio = [this, &transparent](const QString& text, const char* name, QRect geometry) {
        return static_cast<QRadioButton*>(transparent(new QRadioButton(text, this), name, geometry));
    };
    const auto field = [this](const char* name, QRect geometry) {
        auto* widget = new QLineEdit(this);
        widget->setObjectName(name);
        widget->setGeometry(geometry);
        widget->setAlignment(Qt::AlignCenter);
        return widget;
    };
    const auto button = [this](const QString& text, const char* name, QRect geometry) {
        auto* widget = new QPushButton(text, this);
        widget->setObjectName(name);
        widget->setGeometry(geometry);
        widget->setAutoDefault(false);
        return widget;
    };

    group(" Data ", "dataGroup", {10, 8, 430, 124});
    label("TCnt", {22, 32, 30, 20});
    touchCountField_ = field("touchCountField", {56, 30, 60, 22});
    touchCountField_->setReadOnly(true);
    touchCountEnableBox_ = check("TCnt Enable", "touchCountEnableBox", {128, 32, 100, 20});
    historyBox_ = check("History", "historyBox", {236, 32, 90, 20});
    label("X", {22, 62, 14, 20});
    xField_ = field("xField", {40, 60, 70, 22});
    label("Y", {122, 62, 14, 20});
    yField_ = field("yField", {140, 60, 70, 22});
    autoSizeBox_ = check("Auto Size", "autoSizeBox", {236, 62, 90, 20});
    startButton_ = button("START", "startButton", {336, 30, 92, 52});
    statusLine_ = field("statusLine", {22, 96, 406, 22});
    statusLine_->setReadOnly(true);
    statusLine_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    group(" Function ", "functionGroup", {6, 140, 116, 386});
    drawBox_ = check("&Draw", "drawBox", {14, 160, 100, 20});
    dotRadio_ = radio("D&OT", "dotRadio", {26, 180, 90, 20});
    lineRadio_ = radio("&Line", "lineRadio", {26, 200, 90, 20});
    mouseRadio_ = radio("&Mouse", "mouseRadio", {26, 220, 90, 20});
    label("Size", {26, 244, 30, 20});
    sizeField_ = field("sizeField", {60, 242, 54, 22});
    clearButton_ = button("&CLEAR", "clearButton", {26, 268, 88, 24});
    pictureBox_ = check("&Picture", "pictureBox", {14, 302, 100, 20});
    insertPictureButton_ = button("Insert Pic", "insertPictureButton", {26, 322, 88, 22});
    deletePictureButton_ = button("Delete Pic", "deletePictureButton", {26, 346, 88, 22});
    zoomBox_ = check("Zoom", "zoomBox", {26, 370, 88, 20});
    rotateBox_ = check("Rotate", "rotateBox", {26, 390, 88, 20});
    rotateBox_->hide();
    rotateBox_->setEnabled(false);
    zoomBar_ = new QProgressBar(this);
    zoomBar_->setObjectName("zoomBar");
    zoomBar_->setGeometry(26, 392, 88, 12);
    zoomBar_->setTextVisible(false);
    opacityBar_ = new QSlider(Qt::Horizontal, this);
    opacityBar_->setObjectName("opacityBar");
    opacityBar_->setRange(PictureViewer::kMinOpacity, PictureViewer::kMaxOpacity);
    opacityBar_->setValue(PictureViewer::kMaxOpacity);
    opacityBar_->hide();
    gestureBox_ = check("&Gesture", "gestureBox", {14, 414, 100, 20});
    buttonBox_ = check("&Button", "buttonBox", {14, 440, 100, 20});
    label("(Column, Row)", {26, 462, 90, 18});
    keyColumnsField_ = field("keyColumnsField", {26, 482, 40, 22});
    keyRowsField_ = field("keyRowsField", {72, 482, 40, 22});

    // The Draw group's modes are one choice; the four function boxes act as one group by their handlers.
    auto* modes = new QButtonGroup(this);
    for (QRadioButton* mode : {dotRadio_, lineRadio_, mouseRadio_}) modes->addButton(mode);

    closeButton_ = new FaceButton("X", this);
    closeButton_->setObjectName("closeButton");
    closeButton_->resize(23, 24);
    closeButton_->SetFaces(assets::kCloseUp, assets::kCloseDown);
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

void CScreen::ConnectHandlers() {
    connect(drawBox_, &QCheckBox::clicked, this, [this] { ChooseFunction(ScreenFunction::Draw); });
    connect(buttonBox_, &QCheckBox::clicked, this, [this] { ChooseFunction(ScreenFunction::Button); });
    connect(gestureBox_, &QCheckBox::clicked, this, [this] { ChooseFunction(ScreenFunction::Gesture); });
    connect(pictureBox_, &QCheckBox::clicked, this, [this] { ChooseFunction(ScreenFunction::Picture); });
    connect(dotRadio_, &QRadioButton::clicked, this, [this] { OnDrawMode(DrawMode::Dot); });
    connect(lineRadio_, &QRadioButton::clicked, this, [this] { OnDrawMode(DrawMode::Line); });
    connect(mouseRadio_, &QRadioButton::clicked, this, [this] { OnDrawMode(DrawMode::Mouse); });
    connect(sizeField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int lineSize = LeadingDecimal(text.toStdString());
        updater_->Change([lineSize](ScreenCycles& cycles) { cycles.Choices().lineSize = lineSize; });
        services_.settings.WriteInt(kNimbraSection, "m_line_size", lineSize);
    });
    connect(clearButton_, &QPushButton::clicked, this, [this] {
        updater_->Change([](ScreenCycles& cycles) {
            if (cycles.Choices().Draws()) cycles.ClearCanvas();
        });
    });
    connect(xField_, &QLineEdit::textEdited, this, &CScreen::OnSizeFieldsEdited);
    connect(yField_, &QLineEdit::textEdited, this, &CScreen::OnSizeFieldsEdited);
    connect(autoSizeBox_, &QCheckBox::clicked, this, [this](bool checked) {
        services_.settings.WriteString(kNimbraSection, "AutoSize", Flag(checked).toStdString());
        updater_->Change([checked](ScreenCycles& cycles) {
            cycles.Choices().autoSize = checked;
            cycles.ResizeCanvas();
        });
    });
    connect(touchCountEnableBox_, &QCheckBox::clicked, this, [this](bool checked) {
        services_.settings.WriteString(kNimbraSection, "touchCntButton", Flag(checked).toStdString());
    });
    connect(historyBox_, &QCheckBox::clicked, this, &CScreen::OnHistoryClicked);
    connect(startButton_, &QPushButton::clicked, this, &CScreen::StartStop);
    connect(insertPictureButton_, &QPushButton::clicked, this, &CScreen::OnInsertPicture);
    connect(deletePictureButton_, &QPushButton::clicked, this, &CScreen::OnDeletePicture);
    connect(zoomBox_, &QCheckBox::clicked, this, [this] {
        zoomBox_->setChecked(true);
        rotateBox_->setChecked(false);
    });
    connect(rotateBox_, &QCheckBox::clicked, this, [this] {
        rotateBox_->setChecked(true);
        zoomBox_->setChecked(false);
    });
    connect(keyColumnsField_, &QLineEdit::textEdited, this, &CScreen::OnKeyCountsEdited);
    connect(keyRowsField_, &QLineEdit::textEdited, this, &CScreen::OnKeyCountsEdited);
    connect(opacityBar_, &QSlider::valueChanged, this, [this](int position) {
        setWindowOpacity(position / 255.0);
        updater_->Change([this, position](ScreenCycles&) { functions_.Pictures().SetOpacity(position); });
    });
    connect(closeButton_, &QAbstractButton::clicked, this, &CScreen::OnCloseButton);
}

void CScreen::ChooseFunction(ScreenFunction function) {
    const std::array<std::pair<QCheckBox*, const char*>, 4> boxes{
        {{drawBox_, "Draw"}, {buttonBox_, "Button"}, {gestureBox_, "Gesture"}, {pictureBox_, "Picture"}}};
    const std::array<ScreenFunction, 4> functions{ScreenFunction::Draw, ScreenFunction::Button,
                                                  ScreenFunction::Gesture, ScreenFunction::Picture};
    // The key panel writes the four function keys itself, and reads its counts from the settings.
    const bool keys = function == ScreenFunction::Button;
    const KeyCounts keyCounts = keys ? ChooseKeyPanel(services_.settings) : KeyCounts{};
    for (int i = 0; i < 4; ++i) {
        const bool chosen = functions[i] == function;
        if (!keys) services_.settings.WriteString(kNimbraSection, boxes[i].second, chosen ? "1" : "0");
        boxes[i].first->setChecked(chosen);
    }
    SwitchDrawGroup(function == ScreenFunction::Draw);
    SwitchPictureGroup(function == ScreenFunction::Picture);
    switch (function) {
        case ScreenFunction::Draw:
            updater_->Change([this](ScreenCycles& cycles) {
                RestoreBackground(cycles);
                functions_.ChooseDraw();
                cycles.Choices().function = ScreenFunction::Draw;
                cycles.ClearCanvas();
            });
            return;
        case ScreenFunction::Button:
            updater_->Change([this, keyCounts](ScreenCycles& cycles) {
                RestoreBackground(cycles);
                functions_.ChooseButton(cycles, keyCounts);
            });
            return;
        case ScreenFunction::Gesture:
            services_.sendTwice("m");
            updater_->Change([this](ScreenCycles& cycles) {
                RestoreBackground(cycles);
                functions_.ChooseGesture(cycles);
            });
            return;
        case ScreenFunction::Picture:
            services_.sendTwice("m");
            zoomBox_->setChecked(true);
            rotateBox_->setChecked(false);
            // The list falls back to the built-in picture; the inserted ones are forgotten.
            for (std::size_t slot = 1; slot < viewerImages_.size(); ++slot) {
                viewerImages_[slot] = QImage();
                canvas_.SetPicture(TouchCanvas::kViewerPictures + static_cast<int>(slot), QImage());
            }
            updater_->Change([this](ScreenCycles& cycles) {
                RestoreBackground(cycles);
                functions_.ChoosePicture(cycles);
            });
            return;
    }
}

void CScreen::RestoreBackground(ScreenCycles& cycles) {
    // Each function draws only its own part of the window: what the one before drew elsewhere (the
    // gesture picture above the canvas, the band Draw-off clears, key faces past the canvas) goes with
    // the background laid over all of it, as a repaint of the window shows it.
    canvas_.Resize(cycles.Drawing().CanvasWidth(), cycles.Drawing().CanvasHeight());
}

void CScreen::SwitchDrawGroup(bool on) {
    drawBox_->setChecked(on);
    for (QWidget* control :
         std::initializer_list<QWidget*>{dotRadio_, lineRadio_, mouseRadio_, sizeField_, clearButton_})
        control->setEnabled(on);
    if (!on) return;
    SettingsFile& settings = services_.settings;
    DrawMode mode = DrawMode::Dot;
    if (settings.GetInt(kNimbraSection, "linemode", 0) != 0) mode = DrawMode::Line;
    if (settings.GetInt(kNimbraSection, "mousemode", 0) != 0) mode = DrawMode::Mouse;
    if (settings.GetInt(kNimbraSection, "dotmode", 1) != 0) mode = DrawMode::Dot;
    dotRadio_->setChecked(mode == DrawMode::Dot);
    lineRadio_->setChecked(mode == DrawMode::Line);
    mouseRadio_->setChecked(mode == DrawMode::Mouse);
    updater_->Change([mode](ScreenCycles& cycles) { cycles.Choices().drawMode = mode; });
}

void CScreen::SwitchPictureGroup(bool on) {
    pictureBox_->setChecked(on);
    for (QWidget* control :
         std::initializer_list<QWidget*>{insertPictureButton_, deletePictureButton_, zoomBox_})
        control->setEnabled(on);
}

void CScreen::OnDrawMode(DrawMode mode) {
    struct ModeFacts {
        const char* command;
        const char* state;
        const char* dot;
        const char* line;
        const char* mouse;
    };
    const ModeFacts facts = mode == DrawMode::Dot    ? ModeFacts{"m", "Draw - DOT", "1", "0", "0"}
                            : mode == DrawMode::Line ? ModeFacts{"n", "Draw - Line ", "0", "1", "0"}
                                                     : ModeFacts{"m", "Draw - Mouse", "0", "0", "1"};
    services_.sendTwice(facts.command);
    updater_->Change([mode, state = std::string(facts.state)](ScreenCycles& cycles) {
        cycles.Choices().drawMode = mode;
        cycles.Record().state = state;
    });
    services_.settings.WriteString(kNimbraSection, "dotmode", facts.dot);
    services_.settings.WriteString(kNimbraSection, "linemode", facts.line);
    services_.settings.WriteString(kNimbraSection, "mousemode", facts.mouse);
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

void CScreen::ShowMessage(const char* name, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Information, "SCREEN", text, QMessageBox::Ok, this);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void CScreen::OnInsertPicture() {
    const QString path = choosePicture_(*this);
    if (path.isEmpty()) return;
    const bool full = updater_->Change([this](ScreenCycles&) {
        return functions_.Pictures().PictureCount() == PictureViewer::kMaxPictures;
    });
    if (full) {
        ShowMessage("imageFullBox", "Image Full!");
        return;
    }
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        ShowMessage("pictureErrorBox",
                    QString("The picture %1 could not be read: %2").arg(path, reader.errorString()));
        return;
    }
    updater_->Change([this, &image](ScreenCycles&) {
        PictureViewer& pictures = functions_.Pictures();
        const int slot = pictures.PictureCount();
        viewerImages_[static_cast<std::size_t>(slot)] = image;
        canvas_.SetPicture(TouchCanvas::kViewerPictures + slot, image);
        pictures.InsertPicture(image.width(), image.height());
    });
}

void CScreen::OnDeletePicture() {
    updater_->Change([this](ScreenCycles&) {
        const std::optional<int> removed = functions_.Pictures().DeletePicture();
        if (!removed) return;
        // The later pictures move down one slot, as the list did; the frame paints once they have.
        for (int slot = *removed; slot + 1 < PictureViewer::kMaxPictures; ++slot)
            viewerImages_[static_cast<std::size_t>(slot)] = viewerImages_[static_cast<std::size_t>(slot + 1)];
        viewerImages_.back() = QImage();
        for (int slot = *removed; slot < PictureViewer::kMaxPictures; ++slot)
            canvas_.SetPicture(TouchCanvas::kViewerPictures + slot,
                               viewerImages_[static_cast<std::size_t>(slot)]);
    });
}

void CScreen::OnKeyCountsEdited() {
    const KeyCounts counts = ChangeKeyCountFields(services_.settings, keyColumnsField_->text().toStdString(),
                                                  keyRowsField_->text().toStdString());
    updater_->Change([this, counts](ScreenCycles&) { functions_.Keys().SetCounts(counts); });
}

void CScreen::ShowZoomBar() {
    const ZoomBar bar =
        updater_->Change([this](ScreenCycles&) { return functions_.Pictures().ZoomBarState(); });
    if (zoomBar_->value() != bar.value) zoomBar_->setValue(bar.value);
    const QColor barColour(bar.colour.red, bar.colour.green, bar.colour.blue);
    if (zoomBar_->palette().color(QPalette::Highlight) != barColour) {
        QPalette palette = zoomBar_->palette();
        palette.setColor(QPalette::Highlight, barColour);
        zoomBar_->setPalette(palette);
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
    if (canvas_.TakeChanges()) update();
}

void CScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    canvas_.DrawOnto(painter);
    ++paints_;
}

void CScreen::showEvent(QShowEvent* event) {
    // Shown again within the X button's wait: the view stays.
    pendingHide_->stop();
    screenTick_->start();
    QDialog::showEvent(event);
}

void CScreen::hideEvent(QHideEvent* event) {
    screenTick_->stop();
    QDialog::hideEvent(event);
}

}  // namespace nimbra
