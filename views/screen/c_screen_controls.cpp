// The screen view's controls: where each one sits, how it looks, and what it calls.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "assets/face_numbers.h"
#include "settings/settings_location.h"
#include "ui/cached_group_box.h"
#include "ui/dialog_controls.h"
#include "ui/face_button.h"
#include "views/array/array_analysis.h"
#include "views/screen/c_screen.h"

namespace nimbra {

namespace {

// Text colour shared by the plain labels and by the check and radio buttons' captions, so all
// captions match.
const QColor kLabelColour(50, 50, 50);
// Group boxes get a grey rounded border and a red title; the two title rules match the object
// names that the group helper sets, giving the Data and Function titles different backgrounds.
constexpr const char* kStyleSheet =
    "QGroupBox { border: 1px solid rgb(120,120,120); border-radius: 3px; margin-top: 10px; }"
    "QGroupBox::title { subcontrol-origin: margin; left: 6px; color: rgb(255,50,50); }"
    "QGroupBox#dataGroup::title { background: rgb(211,211,211); }"
    "QGroupBox#functionGroup::title { background: rgb(155,155,155); }";

// Turns a box's checked state into the "1" or "0" text written to settings; Initialise reads the
// same keys back as integers and treats any non-zero value as on.
QString Flag(bool on) {
    return on ? "1" : "0";
}

}  // namespace

// Places every control at fixed pixel positions with no layout, all as children of this window.
// The constructor calls this before Initialise and ConnectHandlers, which both use the pointers
// set here.
void CScreen::BuildControls() {
    setStyleSheet(kStyleSheet);
    // The box is not kept: only its object name matters, because it selects a title rule in the
    // style sheet.
    const auto group = [this](const QString& title, const char* name, QRect geometry) {
        auto* box = new CachedGroupBox(title, this);
        box->setObjectName(name);
        box->setGeometry(geometry);
        return box;
    };
    const auto label = [this](const QString& text, QRect geometry) {
        return AddDialogLabel(*this, text, geometry, kLabelColour);
    };
    // Sets the caption colour through the palette and returns the same button, so the check and
    // radio helpers can cast it back to the type they just made.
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
    // Text is centred; the status line overrides this to left alignment below.
    const auto field = [this](const char* name, QRect geometry) {
        auto* widget = new QLineEdit(this);
        widget->setObjectName(name);
        widget->setGeometry(geometry);
        widget->setAlignment(Qt::AlignCenter);
        return widget;
    };
    const auto button = [this](const QString& text, const char* name, QRect geometry) {
        return AddDialogButton(*this, text, name, geometry);
    };

    group(" Data ", "dataGroup", {10, 8, 430, 124});
    label("TCnt", {22, 32, 30, 20});
    touchCountField_ = field("touchCountField", {56, 30, 60, 22});
    // Written only by ShowLatest from the updater's fields, never typed into.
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
    // The rotate box stays hidden and disabled, and the zoom bar takes its place two pixels lower.
    rotateBox_->hide();
    rotateBox_->setEnabled(false);
    zoomBar_ = new QProgressBar(this);
    zoomBar_->setObjectName("zoomBar");
    zoomBar_->setGeometry(26, 392, 88, 12);
    zoomBar_->setTextVisible(false);
    opacityBar_ = new QSlider(Qt::Horizontal, this);
    opacityBar_->setObjectName("opacityBar");
    // The slider starts at full opacity. It is hidden and gets no geometry here.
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
    // The group is owned by the window and makes the three draw modes exclusive.
    for (QRadioButton* mode : {dotRadio_, lineRadio_, mouseRadio_}) modes->addButton(mode);

    // Only sized here; resizeEvent moves it 8 pixels in from the top-right corner on every resize.
    closeButton_ = new FaceButton("X", this);
    closeButton_->setObjectName("closeButton");
    closeButton_->resize(23, 24);
    closeButton_->SetFaces(assets::kCloseUp, assets::kCloseDown);
}

// Uses clicked and textEdited, which fire for user actions only. So Initialise's setChecked and
// setText calls trigger none of these handlers, and Initialise calls OnSizeFieldsEdited and
// OnKeyCountsEdited itself.
void CScreen::ConnectHandlers() {
    connect(drawBox_, &QCheckBox::clicked, this, [this] { ChooseFunction(ScreenFunction::Draw); });
    connect(buttonBox_, &QCheckBox::clicked, this, [this] { ChooseFunction(ScreenFunction::Button); });
    connect(gestureBox_, &QCheckBox::clicked, this, [this] { ChooseFunction(ScreenFunction::Gesture); });
    connect(pictureBox_, &QCheckBox::clicked, this, [this] { ChooseFunction(ScreenFunction::Picture); });
    connect(dotRadio_, &QRadioButton::clicked, this, [this] { OnDrawMode(DrawMode::Dot); });
    connect(lineRadio_, &QRadioButton::clicked, this, [this] { OnDrawMode(DrawMode::Line); });
    connect(mouseRadio_, &QRadioButton::clicked, this, [this] { OnDrawMode(DrawMode::Mouse); });
    // Each edit passes LeadingDecimal's value to the updater and saves it at once under the same
    // key Initialise reads.
    connect(sizeField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int lineSize = LeadingDecimal(text.toStdString());
        updater_->Change([lineSize](ScreenCycles& cycles) { cycles.Choices().lineSize = lineSize; });
        services_.settings.WriteInt(kNimbraSection, "m_line_size", lineSize);
    });
    // Runs inside the updater's Change, and clears only while the choices say the canvas draws.
    connect(clearButton_, &QPushButton::clicked, this, [this] {
        updater_->Change([](ScreenCycles& cycles) {
            if (cycles.Choices().Draws()) cycles.ClearCanvas();
        });
    });
    connect(xField_, &QLineEdit::textEdited, this, &CScreen::OnSizeFieldsEdited);
    connect(yField_, &QLineEdit::textEdited, this, &CScreen::OnSizeFieldsEdited);
    // Saved as "1" or "0" text, and the canvas is resized in the same change so the new choice
    // takes effect without waiting for the next size.
    connect(autoSizeBox_, &QCheckBox::clicked, this, [this](bool checked) {
        services_.settings.WriteString(kNimbraSection, "AutoSize", Flag(checked).toStdString());
        updater_->Change([checked](ScreenCycles& cycles) {
            cycles.Choices().autoSize = checked;
            cycles.ResizeCanvas();
        });
    });
    // Only saved; nothing is sent to the updater for this box.
    connect(touchCountEnableBox_, &QCheckBox::clicked, this, [this](bool checked) {
        services_.settings.WriteString(kNimbraSection, "touchCntButton", Flag(checked).toStdString());
    });
    connect(historyBox_, &QCheckBox::clicked, this, &CScreen::OnHistoryClicked);
    connect(startButton_, &QPushButton::clicked, this, &CScreen::StartStop);
    connect(insertPictureButton_, &QPushButton::clicked, this, &CScreen::OnInsertPicture);
    connect(deletePictureButton_, &QPushButton::clicked, this, &CScreen::OnDeletePicture);
    // Clicking either box forces it back on and the other off, so a click never leaves both
    // unchecked, even a click on the box already checked.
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
    // Window opacity is the position over 255: for example 255 gives 1.0 (opaque) and 128 about
    // 0.5. The picture viewer gets the raw position through the updater.
    connect(opacityBar_, &QSlider::valueChanged, this, [this](int position) {
        setWindowOpacity(position / 255.0);
        updater_->Change([this, position](ScreenCycles&) { functions_.Pictures().SetOpacity(position); });
    });
    // OnCloseButton stops updating and hides the window only after the pending-hide wait.
    connect(closeButton_, &QAbstractButton::clicked, this, &CScreen::OnCloseButton);
}

}  // namespace nimbra
