// The main window's controls, placed where its dialog layout puts them.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "app/demo9.h"
#include "app/main_window_logic.h"
#include "app/port_list.h"
#include "assets/fonts.h"
#include "ui/cached_group_box.h"
#include "ui/dialog_units.h"
#include "ui/face_button.h"

namespace nimbra {

namespace {

// Names the widget so that style sheet selectors such as #countdownLabel can reach it, sets its
// geometry and returns the same pointer, so that making, placing and storing a control fit in one
// expression.
template <typename Widget>
Widget* Place(Widget* widget, const char* name, QRect geometry) {
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

// The captions' and the countdown's face: bold, 20 pixels high.
QFont HeadingFont() {
    QFont font = assets::HeadingFont(20);
    // The height is set in pixels, not points, so that it stays 20 pixels whatever size the asset
    // font was made with and whatever the screen's dots per inch.
    font.setPixelSize(20);
    return font;
}

// Both colour roles are set so that the colour holds whichever role a widget draws its text with.
void SetTextColour(QWidget& widget, QColor colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget.setPalette(palette);
}

// With digitsOnly, the pattern still accepts an empty text, so callers must allow a blank field.
// The validator is a child of the edit and goes with it. Fields that take hex pass false and
// accept any text here.
QLineEdit* Edit(QWidget* parent, const char* name, QRect geometry, bool digitsOnly, bool rightAligned) {
    auto* edit = Place(new QLineEdit(parent), name, geometry);
    if (digitsOnly) edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    if (rightAligned) edit->setAlignment(Qt::AlignRight);
    edit->setFrame(true);
    return edit;
}

// Labels are dark grey, slightly lighter than the check boxes, on the panel's grey.
QLabel* Label(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* label = Place(new QLabel(text, parent), name, geometry);
    SetTextColour(*label, QColor(60, 60, 60));
    return label;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* box = Place(new QCheckBox(text, parent), name, geometry);
    SetTextColour(*box, QColor(50, 50, 50));
    return box;
}

// Each group is only a captioned frame and is not kept. lower() puts it beneath every sibling,
// including controls made before it that its rectangle may overlap, so that no control is hidden
// behind a frame.
QGroupBox* Group(QWidget* parent, const QString& title, QRect geometry) {
    auto* group = new CachedGroupBox(title, parent);
    group->setGeometry(geometry);
    group->setFont(HeadingFont());
    group->lower();
    return group;
}

// Group captions and the countdown in red on the panel's grey.
constexpr const char* kStyleSheet =
    "QGroupBox { border: 1px solid rgb(120,120,120); border-radius: 3px; margin-top: 10px; }"
    "QGroupBox::title { subcontrol-origin: margin; left: 6px; color: rgb(255,50,50); background: "
    "rgb(170,170,170); }"
    "QLabel#countdownLabel { color: rgb(255,50,50); background: rgb(158,158,158); }";

}  // namespace

// DialogRect takes dialog units, so every position here scales with the dialog font rather than
// being fixed in pixels. The lists are filled last, after every control exists.
void Demo_9::BuildControls() {
    setStyleSheet(kStyleSheet);

    Group(this, QString(), DialogRect(5, 16, 236, 27));
    modelList_ = Place(new QComboBox(this), "modelList", DialogRect(9, 26, 48, 12));
    // The port list is handed a callback that runs FillPortList, so that it can have itself
    // refilled.
    portList_ = Place(new PortList([this] { FillPortList(); }, this), "portList", DialogRect(59, 26, 38, 12));
    baudList_ = Place(new QComboBox(this), "baudList", DialogRect(99, 26, 43, 12));
    protocolList_ = Place(new QComboBox(this), "protocolList", DialogRect(145, 26, 54, 12));
    runButton_ = Place(new FaceButton("&RUN", this), "runButton", DialogRect(202, 23, 35, 17));

    Group(this, " Dialog ", DialogRect(5, 47, 50, 68));
    // The boxes are stored by the ViewKind's number, not by their order on the screen, so that
    // code indexing by ViewKind finds the box for that view.
    viewBoxes_[static_cast<int>(ViewKind::Channel)] =
        CheckBox(this, "dataBox", "DATA", DialogRect(10, 62, 34, 10));
    viewBoxes_[static_cast<int>(ViewKind::Screen)] =
        CheckBox(this, "screenBox", "SCREEN", DialogRect(10, 77, 38, 10));
    viewBoxes_[static_cast<int>(ViewKind::Array)] =
        CheckBox(this, "arrayBox", "ARRAY", DialogRect(10, 92, 34, 10));
    // Below the specified boxes, inside the group's frame, so that they keep their places.
    viewBoxes_[static_cast<int>(ViewKind::Tuning)] =
        CheckBox(this, "tuneBox", "TUNE", DialogRect(10, 103, 34, 10));

    Group(this, " Option ", DialogRect(59, 47, 66, 68));
    sixteenBitBox_ = CheckBox(this, "sixteenBitBox", "&16Bit", DialogRect(65, 57, 33, 10));
    messageBox_ = CheckBox(this, "messageBox", "Message", DialogRect(65, 67, 46, 10));
    timerBox_ = CheckBox(this, "timerBox", "Timer", DialogRect(65, 79, 32, 10));
    timerEdit_ = Edit(this, "timerEdit", DialogRect(97, 78, 19, 12), true, true);
    countdownLabel_ = Place(new QLabel(this), "countdownLabel", DialogRect(77, 93, 31, 18));
    countdownLabel_->setAlignment(Qt::AlignCenter);
    countdownLabel_->setFont(HeadingFont());
    auto* fiveVolt = CheckBox(this, "fiveVoltBox", "&5V", DialogRect(5, 5, 24, 10));
    fiveVolt->hide();

    Group(this, "  I2C  ", DialogRect(129, 47, 112, 65));
    // The line break in the text puts the caption on two lines within the label's 17-unit height.
    Label(this, "addressLabel", "ADDR. \r\n(HEX)", DialogRect(137, 60, 27, 17));
    // The five address fields' x positions, left to right, each 12 units wide.
    const int addressX[I2cPanel::kAddressFields] = {161, 181, 195, 210, 224};
    const char* addressNames[I2cPanel::kAddressFields] = {"address1", "address2", "address3", "address4",
                                                          "address5"};
    for (int i = 0; i < I2cPanel::kAddressFields; ++i)
        addressEdits_[i] = Edit(this, addressNames[i], DialogRect(addressX[i], 62, 12, 12), false, true);
    Label(this, "readLabel", "READ", DialogRect(137, 81, 21, 8));
    readEdit_ = Edit(this, "readEdit", DialogRect(161, 78, 12, 12), true, false);
    Label(this, "byteLabel", "(Byte)", DialogRect(174, 81, 21, 8));
    // The sIndex label and edit are made but hidden. indexEdit_ is still kept, so that code
    // holding the pointer can use it.
    Label(this, "indexLabel", "sIndex", DialogRect(199, 81, 23, 8))->hide();
    indexEdit_ = Edit(this, "indexEdit", DialogRect(224, 78, 12, 12), true, false);
    indexEdit_->hide();
    Label(this, "writeLabel", "WRITE", DialogRect(137, 97, 21, 8));
    write1Edit_ = Edit(this, "write1", DialogRect(161, 94, 12, 12), false, true);
    write2Edit_ = Edit(this, "write2", DialogRect(176, 94, 12, 12), false, true);
    Label(this, "hexLabel", "(HEX)", DialogRect(190, 97, 19, 8));
    sendButton_ = Place(new FaceButton("SEND", this), "sendButton", DialogRect(222, 95, 12, 12));

    commandLine_ = Edit(this, "commandLine", DialogRect(5, 119, 106, 13), false, false);
    cmdButton_ = Place(new FaceButton("CMD", this), "cmdButton", DialogRect(114, 119, 25, 15));
    recordButton_ = Place(new FaceButton("Record On", this), "recordButton", DialogRect(160, 119, 25, 15));
    pauseButton_ = Place(new FaceButton("&PAUSE", this), "pauseButton", DialogRect(188, 119, 25, 15));
    playButton_ = Place(new FaceButton("Play", this), "playButton", DialogRect(216, 119, 25, 15));
    aboutButton_ = Place(new FaceButton("A", this), "aboutButton", DialogRect(216, 5, 12, 12));
    closeButton_ = Place(new FaceButton("X", this), "closeButton", DialogRect(229, 5, 12, 12));

    // Items go in the order of these tables. That makes modelList_'s current index the modelIndex
    // that ChosenPort sends, and baudList_'s text the number it parses with toInt.
    for (const char* name : kModelNames) modelList_->addItem(name);
    for (const char* rate : kBaudRates) baudList_->addItem(rate);
    for (const char* protocol : kProtocolNames) protocolList_->addItem(protocol);
}

}  // namespace nimbra
