// The screen view's four functions as the window switches them: the boxes, the Draw and Picture
// groups, the drawing modes, and the picture list and key counts the functions read.
#include <QCheckBox>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "settings/settings_location.h"
#include "views/screen/c_screen.h"

namespace nimbra {

bool CScreen::WantsLineMode() const {
    // The Line radio keeps its choice while another function is on; only drawing lines asks for them.
    return drawBox_->isChecked() && lineRadio_->isChecked();
}

// Exactly one of the four boxes ends up checked, the Draw and Picture groups follow the choice,
// and the change to the cycles is handed to the updater with the background restored first, so the
// new function never draws over what the last one left.
void CScreen::ChooseFunction(ScreenFunction function) {
    const std::array<std::pair<QCheckBox*, const char*>, 4> boxes{
        {{drawBox_, "Draw"}, {buttonBox_, "Button"}, {gestureBox_, "Gesture"}, {pictureBox_, "Picture"}}};
    const std::array<ScreenFunction, 4> functions{ScreenFunction::Draw, ScreenFunction::Button,
                                                  ScreenFunction::Gesture, ScreenFunction::Picture};
    // The key panel writes the four function keys itself, and reads its counts from the settings.
    const bool keys = function == ScreenFunction::Button;
    // The counts are read once here and copied into the Button lambda, so what that function uses
    // is what the key panel held when it was chosen.
    const KeyCounts keyCounts = keys ? ChooseKeyPanel(services_.settings) : KeyCounts{};
    for (int i = 0; i < 4; ++i) {
        const bool chosen = functions[i] == function;
        // Button leaves the four keys to the key panel; for the other three each key gets "1" or
        // "0". For example, choosing Picture writes Draw=0, Button=0, Gesture=0, Picture=1.
        if (!keys) services_.settings.WriteString(kNimbraSection, boxes[i].second, chosen ? "1" : "0");
        boxes[i].first->setChecked(chosen);
    }
    // When it turns on, SwitchDrawGroup also reads the draw mode back from the settings.
    SwitchDrawGroup(function == ScreenFunction::Draw);
    SwitchPictureGroup(function == ScreenFunction::Picture);
    switch (function) {
        case ScreenFunction::Draw:
            updater_->Change([this](ScreenCycles& cycles) {
                RestoreBackground(cycles);
                functions_.ChooseDraw();
                cycles.Choices().function = ScreenFunction::Draw;
                // Only Draw clears the canvas after the background is restored; the other
                // functions pass the cycles on to their own choose call.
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
            // Gesture and Picture send the same "m" that OnDrawMode sends for Dot and Mouse.
            services_.sendTwice("m");
            updater_->Change([this](ScreenCycles& cycles) {
                RestoreBackground(cycles);
                functions_.ChooseGesture(cycles);
            });
            return;
        case ScreenFunction::Picture:
            services_.sendTwice("m");
            // Zoom is turned on and rotate off each time Picture is chosen, whatever they were
            // before.
            zoomBox_->setChecked(true);
            rotateBox_->setChecked(false);
            // The list falls back to the built-in picture; the inserted ones are forgotten.
            for (std::size_t slot = 1; slot < viewerImages_.size(); ++slot) {
                // Slot 0 is skipped, so the built-in picture stays. Each other slot is emptied
                // both here and on the canvas, so a later Picture call naming that number paints
                // nothing.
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
    // The keys are read in a fixed order and dotmode comes last with a default of 1, so Dot wins
    // whenever dotmode is set or missing. For example, linemode=1 with dotmode=0 gives Line;
    // mousemode=1 with dotmode=0 gives Mouse; no keys at all give Dot.
    if (settings.GetInt(kNimbraSection, "linemode", 0) != 0) mode = DrawMode::Line;
    if (settings.GetInt(kNimbraSection, "mousemode", 0) != 0) mode = DrawMode::Mouse;
    if (settings.GetInt(kNimbraSection, "dotmode", 1) != 0) mode = DrawMode::Dot;
    dotRadio_->setChecked(mode == DrawMode::Dot);
    lineRadio_->setChecked(mode == DrawMode::Line);
    mouseRadio_->setChecked(mode == DrawMode::Mouse);
    // Unlike OnDrawMode, this sends no command and leaves the recorded state as it is; only the
    // mode reaches the cycles.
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
    // Each mode is one row of command, state text and the three settings flags. Exactly one flag
    // is "1", which is what SwitchDrawGroup's reading expects.
    const ModeFacts facts = mode == DrawMode::Dot    ? ModeFacts{"m", "Draw - DOT", "1", "0", "0"}
                            : mode == DrawMode::Line ? ModeFacts{"n", "Draw - Line ", "0", "1", "0"}
                                                     : ModeFacts{"m", "Draw - Mouse", "0", "0", "1"};
    services_.sendTwice(facts.command);
    // The state text is copied into a std::string, so the lambda owns it.
    updater_->Change([mode, state = std::string(facts.state)](ScreenCycles& cycles) {
        cycles.Choices().drawMode = mode;
        cycles.Record().state = state;
    });
    services_.settings.WriteString(kNimbraSection, "dotmode", facts.dot);
    services_.settings.WriteString(kNimbraSection, "linemode", facts.line);
    services_.settings.WriteString(kNimbraSection, "mousemode", facts.mouse);
}

void CScreen::OnInsertPicture() {
    const QString path = choosePicture_(*this);
    if (path.isEmpty()) return;
    // Change returns the lambda's result. The picture list is only checked for room under the
    // updater, before the file is read.
    const bool full = updater_->Change([this](ScreenCycles&) {
        return functions_.Pictures().PictureCount() == PictureViewer::kMaxPictures;
    });
    if (full) {
        ShowMessage("imageFullBox", "Image Full!");
        return;
    }
    // The reader is kept past read() so that its errorString() can name why a picture failed.
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        ShowMessage("pictureErrorBox",
                    QString("The picture %1 could not be read: %2").arg(path, reader.errorString()));
        return;
    }
    updater_->Change([this, &image](ScreenCycles&) {
        PictureViewer& pictures = functions_.Pictures();
        // The new picture takes the slot equal to the current count, at the end of the list. For
        // example, with two pictures it lands in slot 2 and canvas number kViewerPictures + 2.
        const int slot = pictures.PictureCount();
        viewerImages_[static_cast<std::size_t>(slot)] = image;
        canvas_.SetPicture(TouchCanvas::kViewerPictures + slot, image);
        pictures.InsertPicture(image.width(), image.height());
    });
}

void CScreen::OnDeletePicture() {
    updater_->Change([this](ScreenCycles&) {
        // DeletePicture gives the slot it removed, or nothing when no picture was removed. In that
        // case neither list changes.
        const std::optional<int> removed = functions_.Pictures().DeletePicture();
        if (!removed) return;
        // The later pictures move down one slot, as the list did; the frame paints once they have.
        for (int slot = *removed; slot + 1 < PictureViewer::kMaxPictures; ++slot)
            viewerImages_[static_cast<std::size_t>(slot)] = viewerImages_[static_cast<std::size_t>(slot + 1)];
        // For example, removing slot 1 copies slot 2 into 1, slot 3 into 2 and so on, then empties
        // the last slot. Every slot from 1 up is then handed to the canvas again.
        viewerImages_.back() = QImage();
        for (int slot = *removed; slot < PictureViewer::kMaxPictures; ++slot)
            canvas_.SetPicture(TouchCanvas::kViewerPictures + slot,
                               viewerImages_[static_cast<std::size_t>(slot)]);
    });
}

void CScreen::OnKeyCountsEdited() {
    // The field texts go through ChangeKeyCountFields with the settings. The counts it returns are
    // then set on the keys inside the updater.
    const KeyCounts counts = ChangeKeyCountFields(services_.settings, keyColumnsField_->text().toStdString(),
                                                  keyRowsField_->text().toStdString());
    updater_->Change([this, counts](ScreenCycles&) { functions_.Keys().SetCounts(counts); });
}

void CScreen::ShowZoomBar() {
    const ZoomBar bar =
        updater_->Read([this](const ScreenCycles&) { return functions_.Pictures().ZoomBarState(); });
    // The value and the highlight colour are each set only when they differ, so an unchanged bar
    // is left untouched on every call.
    if (zoomBar_->value() != bar.value) zoomBar_->setValue(bar.value);
    const QColor barColour(bar.colour.red, bar.colour.green, bar.colour.blue);
    if (zoomBar_->palette().color(QPalette::Highlight) != barColour) {
        QPalette palette = zoomBar_->palette();
        palette.setColor(QPalette::Highlight, barColour);
        zoomBar_->setPalette(palette);
    }
}

void CScreen::ShowMessage(const char* name, const QString& text) {
    // The box is opened without blocking and deletes itself when closed. Its object name tells the
    // boxes apart, such as "imageFullBox" and "pictureErrorBox".
    auto* box = new QMessageBox(QMessageBox::Information, "SCREEN", text, QMessageBox::Ok, this);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace nimbra
