/*
 * Runs the array view window. It builds a fixed-size frameless dialog holding the data controls, a
 * colour legend and an ArrayGrid, fills them from the saved settings and only then wires their
 * signals. Each user change reaches the analysis in one of two ways: ArrayRefresher::Change runs a
 * closure on the ArrayAnalysis and hands back its result, and SetCellOptions carries the colouring
 * options. The refresher computes on its own thread and prompts a ScreenRatePrompt, which calls
 * ShowLatest at most once per screen refresh to copy the newest snapshot into the grid and the
 * figure boxes. The grid's after-paint hook draws the overlay from that snapshot and the check
 * boxes, and the window itself paints the background and the legend.
 */
#include "views/array/c2array.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QSlider>
#include <QTimer>

#include "assets/view_backgrounds.h"
#include "settings/settings_location.h"
#include "ui/cached_group_box.h"
#include "ui/dialog_controls.h"
#include "ui/dialog_units.h"
#include "ui/frameless_window.h"
#include "ui/paint_latency.h"
#include "ui/screen_rate_prompt.h"
#include "views/array/array_grid.h"
#include "views/array/overlay_painter.h"
#include "views/array/rgb_qcolor.h"

namespace nimbra {

namespace {

// Milliseconds OnClose waits between stopping the refresher and hiding the window.
constexpr int kCloseWaitMs = 200;
// Corner size handed to SetRoundedOutline for the frameless window's outline.
constexpr int kCornerSize = 5;
// Grey used for labels, check box texts and the legend's frame, ticks and texts.
const QColor kLabelColour(50, 50, 50);

// The colour scale fills the room right of the information box, above the grid. Its layout is the
// same for every colour range: room is kept for the longest texts it can show, those of range 1000.
constexpr int kLegendGap = 10;
constexpr int kLegendBarHeight = 9;
constexpr int kLegendTickLength = 3;
// Half this text's width is kept free at each end of the bar, so an end mark centred on the bar's
// end still fits.
const QString kLegendWidestMark = "-130560";
// The wider of these two lines sets the room kept right of the bar for the caption.
const QStringList kLegendWidestCaption{"colours repeat", "every 65280"};

// QColor's channels are 0 to 255, so narrowing each one to a byte keeps its value.
Rgb ToRgb(const QColor& colour) {
    return {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
            static_cast<std::uint8_t>(colour.blue())};
}

// The box takes the rule's colour as its background and Complement of that colour for its text, so
// the threshold stays visible whatever colour is chosen.
void PaintRuleBox(QLineEdit& box, Rgb colour) {
    QPalette palette = box.palette();
    palette.setColor(QPalette::Base, ToQColor(colour));
    palette.setColor(QPalette::Text, ToQColor(Complement(colour)));
    box.setPalette(palette);
}

// ShowLatest runs this for five boxes on every shown snapshot; a figure that did not change is not
// set again.
void SetTextIfChanged(QLineEdit& box, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (box.text() != shown) box.setText(shown);
}

}  // namespace

// The real Qt dialogs behind ArrayViewDialogs.
ArrayViewDialogs StandardArrayViewDialogs() {
    return {.chooseColour = [](QWidget& parent) -> std::optional<QColor> {
                // An invalid colour is what QColorDialog returns on cancel, and it becomes nullopt
                // so that OnRuleButton keeps the old colour.
                const QColor colour = QColorDialog::getColor(Qt::white, &parent);
                if (!colour.isValid()) return std::nullopt;
                return colour;
            },
            .chooseCsvFile =
                [](QWidget& parent) {
                    QFileDialog dialog(&parent, QString(), QString(), "Array Data File (*.csv)");
                    dialog.setAcceptMode(QFileDialog::AcceptSave);
                    // A typed name without a suffix gets ".csv" appended.
                    dialog.setDefaultSuffix("csv");
                    // Checked before front(), which needs a non-empty list; an empty path is what
                    // OnSave reads as a cancel.
                    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                        return QString();
                    return dialog.selectedFiles().front();
                }};
}

// Order matters: the refresher is made first, then the controls are built, filled from the
// settings and only then connected. This way the values Initialise sets (the slider value, the
// check states, the rule lists) fire no handler that would write settings back or send a change
// twice.
C2Array::C2Array(QWidget& owner, ViewServices services, ArrayViewDialogs dialogs)
    : QDialog(&owner, Qt::Window | Qt::FramelessWindowHint),
      services_(std::move(services)),
      dialogs_(std::move(dialogs)),
      trace_(std::make_unique<TouchTrace>()) {
    setObjectName("arrayView");
    setWindowTitle("ARRAY");
    // The window cannot be resized; every child is placed in the same dialog units through
    // SmallDialogRect.
    setFixedSize(SmallDialogRect(0, 0, 584, 311).size());
    MoveByBody(*this);
    // The dialog units are those of a narrow 8-point face; our wider one fits the same boxes at 7. Set
    // through a style sheet, as the main window's sheet, which this window inherits, decides fonts.
    setStyleSheet("QWidget { font: 7pt \"DejaVu Sans\"; }");
    // Must follow setFixedSize, since the image is made for size(); paintEvent stretches it over
    // rect().
    background_ = assets::ViewBackground(size());
    SetRoundedOutline(*this, kCornerSize);

    SettingsFile& settings = services_.settings;
    // Defaults: colour range 400 on a 21 by 13 grid when the settings hold nothing.
    const ArrayAnalysis::Opening opening{.colorRange = settings.GetInt(kNimbraSection, "ColorRange", 400),
                                         .columns = settings.GetInt(kNimbraSection, "GridColumnSize", 21),
                                         .rows = settings.GetInt(kNimbraSection, "GridRowSize", 13)};
    // Made before the refresher, whose callback keeps a raw pointer to it. News that arrives while
    // the window is hidden is not shown; showEvent catches up on it.
    showNews_ = std::make_unique<ScreenRatePrompt>(*this, [this] {
        if (isVisible()) ShowLatest();
    });
    // console_ is declared before refresher_, so it already exists when handed over here. The
    // callback captures the prompt's pointer rather than this.
    refresher_ = std::make_unique<ArrayRefresher>(
        ArraySources{services_.state, services_.replies, services_.protocolMode, settings, console_}, opening,
        [prompt = showNews_.get()] { prompt->Prompt(); });

    BuildControls();
    Initialise();
    ConnectHandlers();
    RecordFlushes(*this, services_.latency);
}

// Left to member order, the refresher would be destroyed only after snapshot_, trace_ and every
// member declared after it.
C2Array::~C2Array() {
    // The refresh thread ends before the window's members go.
    refresher_.reset();
}

std::uint64_t C2Array::PaintCount() const {
    return grid_->PaintCount();
}

// Every widget is created with this window as its parent, so Qt deletes them with it and the raw
// member pointers stay valid for the window's life.
void C2Array::BuildControls() {
    // The group box is transparent so the background image shows through; only its title gets its
    // own colours.
    auto* group = new CachedGroupBox("  Data  ", this);
    group->setGeometry(SmallDialogRect(7, 7, 88, 209));
    group->setStyleSheet(
        "QGroupBox { background: transparent; } "
        "QGroupBox::title { color: rgb(255,50,50); background: rgb(222,222,222); }");

    // Each helper parents the widget to this window and gives it an object name by which findChild
    // can locate it.
    const auto label = [this](const QString& text, QRect geometry) {
        return AddDialogLabel(*this, text, geometry, kLabelColour);
    };
    const auto edit = [this](const char* name, QRect geometry, Qt::Alignment alignment) {
        auto* widget = new QLineEdit(this);
        widget->setObjectName(name);
        widget->setGeometry(geometry);
        widget->setAlignment(alignment);
        return widget;
    };
    const auto check = [this](const QString& text, const char* name, QRect geometry) {
        auto* widget = new QCheckBox(text, this);
        widget->setObjectName(name);
        widget->setGeometry(geometry);
        // A check box draws its text in the palette's WindowText colour.
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, kLabelColour);
        widget->setPalette(palette);
        return widget;
    };
    const auto button = [this](const QString& text, const char* name, QRect geometry) {
        return AddDialogButton(*this, text, name, geometry);
    };

    label("Min            Max", SmallDialogRect(27, 16, 50, 8));
    minBox_ = edit("minBox", SmallDialogRect(17, 24, 33, 12), Qt::AlignCenter);
    maxBox_ = edit("maxBox", SmallDialogRect(52, 24, 33, 12), Qt::AlignCenter);
    colourRange_ = new QSlider(Qt::Horizontal, this);
    colourRange_->setObjectName("colourRange");
    colourRange_->setGeometry(SmallDialogRect(15, 39, 74, 11));
    colourRange_->setTickPosition(QSlider::NoTicks);
    // The range is taken where the thumb settles (a key, a click in the groove, the wheel, a drag let
    // go), not at every step of a drag.
    colourRange_->setTracking(false);
    label("Default :", SmallDialogRect(19, 52, 30, 8));
    defaultBox_ = edit("defaultBox", SmallDialogRect(49, 50, 38, 13), Qt::AlignLeft | Qt::AlignVCenter);
    peakBox_ = check("PEAK (Show Max)", "peakBox", SmallDialogRect(15, 66, 74, 10));
    jitterBox_ = check("JITTER", "jitterBox", SmallDialogRect(15, 77, 34, 10));
    jitterFigure_ = edit("jitterFigure", SmallDialogRect(54, 76, 24, 11), Qt::AlignRight | Qt::AlignVCenter);
    label("dB", SmallDialogRect(79, 78, 12, 8));
    averageButton_ = button("AVRAGE", "averageButton", SmallDialogRect(15, 88, 35, 13));
    averageFigure_ =
        edit("averageFigure", SmallDialogRect(54, 89, 24, 11), Qt::AlignRight | Qt::AlignVCenter);

    whiteMinusBox_ = check("White-up (-) Color", "whiteMinusBox", SmallDialogRect(15, 105, 74, 10));
    invertBox_ = check("Invert Color", "invertBox", SmallDialogRect(15, 114, 74, 10));
    xGraphBox_ = check("X-Graph", "xGraphBox", SmallDialogRect(15, 126, 74, 10));
    yGraphBox_ = check("Y-Graph", "yGraphBox", SmallDialogRect(15, 136, 74, 10));
    xBarBox_ = check("X-Bar", "xBarBox", SmallDialogRect(15, 148, 74, 10));
    yBarBox_ = check("Y-Bar", "yBarBox", SmallDialogRect(15, 158, 74, 10));
    drawingBox_ = check("Drawing", "drawingBox", SmallDialogRect(15, 170, 74, 10));
    axisBox_ = check("Display Axis", "axisBox", SmallDialogRect(15, 180, 74, 10));
    channelsBox_ = check("Display Channels", "channelsBox", SmallDialogRect(15, 191, 74, 10));
    guideBox_ = check("Guide", "guideBox", SmallDialogRect(15, 203, 37, 10));
    guideSizeBox_ = edit("guideSizeBox", SmallDialogRect(49, 202, 24, 11), Qt::AlignRight | Qt::AlignVCenter);

    // Vertical positions of the three rule rows, in dialog units.
    constexpr std::array<int, 3> kRuleRows{223, 237, 251};
    for (int rule = 0; rule < 3; ++rule) {
        const QString name = QString("Rule%1").arg(rule + 1);
        ruleButtons_[rule] = button(name, "", SmallDialogRect(7, kRuleRows[rule], 27, 13));
        // The helpers take a const char* name, so the numbered names built as QString are set
        // afterwards.
        ruleButtons_[rule]->setObjectName(QString("rule%1Button").arg(rule + 1));
        ruleButtons_[rule]->setFlat(true);
        ruleBoxes_[rule] =
            edit("", SmallDialogRect(35, kRuleRows[rule], 26, 13), Qt::AlignLeft | Qt::AlignVCenter);
        ruleBoxes_[rule]->setObjectName(QString("rule%1Box").arg(rule + 1));
        ruleLists_[rule] = new QComboBox(this);
        ruleLists_[rule]->setObjectName(QString("rule%1List").arg(rule + 1));
        ruleLists_[rule]->setGeometry(SmallDialogRect(61, kRuleRows[rule], 35, 13));
    }

    startButton_ = button("START", "startButton", SmallDialogRect(7, 270, 44, 15));
    clearButton_ = button("CLEAR", "clearButton", SmallDialogRect(51, 271, 44, 15));
    saveButton_ = button("SAVE", "saveButton", SmallDialogRect(7, 284, 44, 15));
    closeButton_ = button("X", "closeButton", SmallDialogRect(564, 5, 14, 13));
    infoBox_ = edit("infoBox", SmallDialogRect(99, 7, 245, 12), Qt::AlignLeft | Qt::AlignVCenter);
    // These boxes only display figures, written by ShowLatest.
    for (QLineEdit* figure : {minBox_, maxBox_, jitterFigure_, averageFigure_, infoBox_})
        figure->setReadOnly(true);

    grid_ = new ArrayGrid(this);
    grid_->setObjectName("arrayGrid");
    grid_->setGeometry(SmallDialogRect(99, 24, 478, 278));
    // Runs after each paint of the grid, so the overlay always lies on top of the cells.
    grid_->SetAfterPaintHook([this](QPainter& painter) { DrawOverlay(painter); });
}

void C2Array::Initialise() {
    SettingsFile& settings = services_.settings;
    const int colorRange = settings.GetInt(kNimbraSection, "ColorRange", 400);
    defaultBox_->setText(QString::number(settings.GetInt(kNimbraSection, "GridDefault", 0)));
    // Change runs the closure before it returns, so the offset is set before FinishOpening below.
    // With GridDefault 0 the box reads "0" and the offset is 0.
    refresher_->Change([offset = LeadingDecimal(defaultBox_->text().toStdString())](ArrayAnalysis& analysis) {
        analysis.SetOffset(offset);
    });
    guideSizeBox_->setText(QString::number(settings.GetInt(kNimbraSection, "GuideSize", 9)));
    // Filling the Guide box counts as typing into it: the number is saved back at once.
    settings.WriteInt(kNimbraSection, "GuideSize", LeadingDecimal(guideSizeBox_->text().toStdString()));
    // The same nine keys that SaveCheck writes; any nonzero stored value checks the box.
    const std::array<std::pair<QCheckBox*, const char*>, 9> saved{{{whiteMinusBox_, "bWhiteMinus"},
                                                                   {invertBox_, "bInvertColor"},
                                                                   {xGraphBox_, "bGraphX"},
                                                                   {yGraphBox_, "bGraphY"},
                                                                   {drawingBox_, "bDrawing"},
                                                                   {axisBox_, "bAxis"},
                                                                   {channelsBox_, "bChannel"},
                                                                   {xBarBox_, "XBar"},
                                                                   {yBarBox_, "YBar"}}};
    for (const auto& [box, key] : saved) box->setChecked(settings.GetInt(kNimbraSection, key, 0) != 0);
    // Enabled only while JITTER is checked (see OnJitterClicked).
    averageButton_->setEnabled(false);
    for (int rule = 0; rule < 3; ++rule) {
        ruleBoxes_[rule]->setText("0");
        // Index 0 (" ") means no rule, 1 Big and 2 Small, as ApplyCellOptions reads them.
        ruleLists_[rule]->addItems({" ", "Big", "Small"});
        ruleLists_[rule]->setCurrentIndex(0);
        PaintRuleBox(*ruleBoxes_[rule], ruleColours_[rule]);
    }
    // The range is set before the value, because QSlider clamps a value to its range: a stored
    // 1500 would show as 1000.
    colourRange_->setRange(1, 1000);
    colourRange_->setValue(colorRange);
    // Sends the loaded check states and the rule rows to the refresher once, since no handler has
    // fired yet.
    ApplyCellOptions();
    UpdateLegend();
    // Runs after the offset and the cell options are in place.
    refresher_->Change([this](ArrayAnalysis& analysis) { analysis.FinishOpening(services_.state); });
    ShowLatest();
}

// clicked fires only on a user's click, not on setChecked, so Initialise's filling writes nothing.
// "1" or "0" is stored as text, and Initialise reads it back with GetInt. Each key is a string
// literal, so the captured pointer lasts for the program's life.
void C2Array::SaveCheck(QCheckBox* box, const char* key) {
    connect(box, &QCheckBox::clicked, this, [this, key](bool checked) {
        services_.settings.WriteString(kNimbraSection, key, checked ? "1" : "0");
        ApplyCellOptions();
        grid_->viewport()->update();
    });
}

void C2Array::ConnectHandlers() {
    SaveCheck(whiteMinusBox_, "bWhiteMinus");
    SaveCheck(invertBox_, "bInvertColor");
    SaveCheck(xGraphBox_, "bGraphX");
    SaveCheck(yGraphBox_, "bGraphY");
    SaveCheck(drawingBox_, "bDrawing");
    SaveCheck(axisBox_, "bAxis");
    SaveCheck(channelsBox_, "bChannel");
    SaveCheck(xBarBox_, "XBar");
    SaveCheck(yBarBox_, "YBar");
    // The guide's state is read only at paint time in DrawOverlay, so a repaint is all a change
    // needs.
    connect(guideBox_, &QCheckBox::clicked, grid_->viewport(), qOverload<>(&QWidget::update));
    // Each keystroke saves the number and repaints; StartStop disables this box while the view
    // runs.
    connect(guideSizeBox_, &QLineEdit::textChanged, this, [this](const QString& text) {
        services_.settings.WriteInt(kNimbraSection, "GuideSize", LeadingDecimal(text.toStdString()));
        grid_->viewport()->update();
    });
    connect(defaultBox_, &QLineEdit::textChanged, this, [this](const QString& text) {
        refresher_->Change([offset = LeadingDecimal(text.toStdString())](ArrayAnalysis& analysis) {
            analysis.SetOffset(offset);
        });
    });
    // With tracking off this fires once per settled position. The value is kept to 1..1000, passed
    // to the analysis, saved, and the legend is rebuilt for the new range.
    connect(colourRange_, &QSlider::valueChanged, this, [this](int value) {
        const int colorRange = std::clamp(value, 1, 1000);
        refresher_->Change([colorRange](ArrayAnalysis& analysis) { analysis.SetColorRange(colorRange); });
        services_.settings.WriteInt(kNimbraSection, "ColorRange", colorRange);
        UpdateLegend();
    });
    // These connections come after SaveCheck's, and Qt calls slots in connection order, so the
    // options are applied before the legend is rebuilt.
    for (QCheckBox* box : {whiteMinusBox_, invertBox_})
        connect(box, &QCheckBox::clicked, this, &C2Array::UpdateLegend);
    connect(peakBox_, &QCheckBox::clicked, this, &C2Array::OnPeakClicked);
    connect(jitterBox_, &QCheckBox::clicked, this, &C2Array::OnJitterClicked);
    connect(averageButton_, &QPushButton::clicked, this,
            [this] { refresher_->Change([](ArrayAnalysis& analysis) { analysis.TakeJitterAverage(); }); });
    for (int rule = 0; rule < 3; ++rule) {
        connect(ruleButtons_[rule], &QPushButton::clicked, this, [this, rule] { OnRuleButton(rule); });
        // Any change to a threshold or a rule kind resends all three rules.
        connect(ruleBoxes_[rule], &QLineEdit::textChanged, this, &C2Array::ApplyCellOptions);
        connect(ruleLists_[rule], &QComboBox::currentIndexChanged, this, &C2Array::ApplyCellOptions);
    }
    connect(startButton_, &QPushButton::clicked, this, &C2Array::StartStop);
    connect(clearButton_, &QPushButton::clicked, this, [this] {
        refresher_->Change([this](ArrayAnalysis& analysis) { analysis.ClearAnalysis(services_.state); });
    });
    connect(saveButton_, &QPushButton::clicked, this, &C2Array::OnSave);
    connect(closeButton_, &QPushButton::clicked, this, &C2Array::OnClose);
}

// Reads the controls afresh each time and replaces the refresher's whole option set, so the order
// in which the boxes change does not matter. A selection other than 1 or 2 gives no rule; the
// threshold is LeadingDecimal of the box text.
void C2Array::ApplyCellOptions() {
    CellOptions options{.whiteMinus = whiteMinusBox_->isChecked(),
                        .invert = invertBox_->isChecked(),
                        .displayChannels = channelsBox_->isChecked()};
    for (int rule = 0; rule < 3; ++rule) {
        const int selection = ruleLists_[rule]->currentIndex();
        options.rules[rule] = {.kind = selection == 1   ? ColourRule::Kind::Big
                                       : selection == 2 ? ColourRule::Kind::Small
                                                        : ColourRule::Kind::None,
                               .threshold = LeadingDecimal(ruleBoxes_[rule]->text().toStdString()),
                               .colour = ruleColours_[rule]};
    }
    refresher_->SetCellOptions(options);
}

// Spans from 10 pixels right of the info box to 10 pixels left of the X button, from the button's
// top down to 2 pixels above the grid.
QRect C2Array::LegendArea() const {
    return {QPoint(infoBox_->geometry().right() + kLegendGap, closeButton_->y()),
            QPoint(closeButton_->x() - kLegendGap, grid_->y() - 2)};
}

// The bar's width is whatever the area leaves once the caption, a gap and half a widest mark at
// each end are taken off, rounded down to a multiple of 4. With an area 300 wide, a caption of 80
// and an inset of 20: room = 300 - 80 - 10 - 40 = 170, which gives a bar 168 wide.
QRect C2Array::LegendBar() const {
    const QRect area = LegendArea();
    const QFontMetrics metrics = fontMetrics();
    int captionWidth = 0;
    for (const QString& line : kLegendWidestCaption)
        captionWidth = std::max(captionWidth, metrics.horizontalAdvance(line));
    // The end marks are centred on the bar's ends.
    const int inset = metrics.horizontalAdvance(kLegendWidestMark) / 2;
    const int room = area.width() - captionWidth - kLegendGap - 2 * inset;
    // A multiple of 4 lets UpdateLegend hand ColourLegend exactly a quarter of the width.
    return {area.left() + inset, area.top() + 1, room / 4 * 4, kLegendBarHeight};
}

void C2Array::UpdateLegend() {
    // The bar's layout needs the font of the window's style sheet.
    ensurePolished();
    const QRect bar = LegendBar();
    // Replaces any previous legend, so range and colour-option changes rebuild both its colours
    // and its marks.
    legend_.emplace(colourRange_->value(), whiteMinusBox_->isChecked(), invertBox_->isChecked(),
                    bar.width() / 4);
    const std::vector<Rgb>& colours = legend_->Colours();
    // One pixel per colour; PaintLegend stretches it over the bar.
    legendBar_ = QImage(static_cast<int>(colours.size()), 1, QImage::Format_RGB32);
    for (int x = 0; x < legendBar_.width(); ++x) {
        const Rgb& colour = colours[static_cast<std::size_t>(x)];
        legendBar_.setPixel(x, 0, qRgb(colour.red, colour.green, colour.blue));
    }
    // Repaints only the legend area, where paintEvent calls PaintLegend.
    update(LegendArea());
}

void C2Array::PaintLegend(QPainter& painter) {
    const QRect area = LegendArea();
    const QRect bar = LegendBar();
    painter.drawImage(bar, legendBar_);
    painter.setPen(kLabelColour);
    // With a one-pixel pen, this rectangle outlines the bar one pixel outside it on every side.
    painter.drawRect(bar.adjusted(-1, -1, 0, 0));
    const QFontMetrics metrics = painter.fontMetrics();
    const int markTop = bar.bottom() + 1 + kLegendTickLength;
    for (const ColourLegend::Mark& mark : legend_->Marks()) {
        // mark.x is measured from the bar's left edge. A tick is drawn only for marks that ask for
        // one, and each text is centred under its x.
        const int x = bar.left() + mark.x;
        if (mark.tick) painter.drawLine(x, bar.bottom() + 1, x, markTop - 1);
        const QString text = QString::fromStdString(mark.text);
        const int width = metrics.horizontalAdvance(text);
        painter.drawText(QRect(x - width / 2, markTop, width, metrics.height()), Qt::AlignCenter, text);
    }
    // Starts where LegendBar's reserved room ends: half a widest mark past the bar, then the gap;
    // the caption wraps within the rest of the area.
    const int captionLeft = bar.right() + 1 + metrics.horizontalAdvance(kLegendWidestMark) / 2 + kLegendGap;
    painter.drawText(QRect(QPoint(captionLeft, area.top()), area.bottomRight()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                     QString::fromStdString(legend_->Caption()));
}

// On stop, the refresher halts before the controls change back; on start, the controls change
// first. The Guide size stays locked while the view runs.
void C2Array::StartStop() {
    if (running_) {
        running_ = false;
        refresher_->Stop();
        startButton_->setText("START");
        guideSizeBox_->setEnabled(true);
    } else {
        running_ = true;
        startButton_->setText("STOP");
        guideSizeBox_->setEnabled(false);
        refresher_->Start();
    }
}

// PEAK and JITTER exclude each other. setChecked emits no clicked, so OnJitterClicked does not run
// here, and the average button is disabled directly.
void C2Array::OnPeakClicked(bool checked) {
    if (checked) {
        jitterBox_->setChecked(false);
        averageButton_->setEnabled(false);
    }
    refresher_->Change(
        [this, checked](ArrayAnalysis& analysis) { analysis.SetPeakMode(checked, services_.state); });
}

void C2Array::ReplaySought(const CellExtremes& extremes) {
    // extremes is taken by reference. Change hands back the closure's result (OnSave relies on
    // this), so the closure has run by the time ReplaySought returns.
    refresher_->Change([this, &extremes](ArrayAnalysis& analysis) {
        // The shown frame's geometry first, so that the figures cover the cells its grid has. The I2C
        // modes' cycles read the bridge board's replies instead, which a recording does not replace.
        if (services_.protocolMode.load() == 0) analysis.ReadRawFrame(services_.state);
        analysis.TakeExtremes(extremes);
    });
}

// Checking JITTER unchecks PEAK without running OnPeakClicked; the average button follows the
// JITTER state.
void C2Array::OnJitterClicked(bool checked) {
    if (checked) peakBox_->setChecked(false);
    averageButton_->setEnabled(checked);
    refresher_->Change(
        [this, checked](ArrayAnalysis& analysis) { analysis.SetJitterMode(checked, services_.state); });
}

// A cancelled colour dialog changes nothing. Otherwise the colour is stored, shown in the box and
// sent with the other options.
void C2Array::OnRuleButton(int rule) {
    const std::optional<QColor> colour = dialogs_.chooseColour(*this);
    if (!colour) return;
    ruleColours_[rule] = ToRgb(*colour);
    PaintRuleBox(*ruleBoxes_[rule], ruleColours_[rule]);
    ApplyCellOptions();
}

// The CSV text comes back from the analysis as Change's result, so it matches what the grid's
// analysis holds at that moment.
void C2Array::OnSave() {
    const QString path = dialogs_.chooseCsvFile(*this);
    if (path.isEmpty()) return;
    const std::string text =
        refresher_->Change([](ArrayAnalysis& analysis) { return analysis.ShownValuesCsv(); });
    // Written beside the target and renamed over it, so a failed write never leaves half a file.
    // Unbuffered, so that a short write (a full disk) is seen here: a buffered one is lost in commit().
    QSaveFile file(path);
    // Any step that fails ends the chain with saved false: the open, a short write, or the rename
    // in commit. errorString then describes that step.
    const bool saved =
        file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
        file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
        file.commit();
    if (saved) return;
    // Opened without blocking and deleted by Qt when closed; this window is its parent.
    auto* box =
        new QMessageBox(QMessageBox::Warning, "ARRAY",
                        QString("The array could not be saved to %1:\n%2").arg(path, file.errorString()),
                        QMessageBox::Ok, this);
    box->setObjectName("saveErrorBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void C2Array::OnClose() {
    // Forcing running_ true makes StartStop take its stop branch, so even an already stopped view
    // stops the refresher, resets START and unlocks the Guide size.
    running_ = true;
    StartStop();
    // The refresh thread's last cycle ends meanwhile; the window stays responsive.
    QTimer::singleShot(kCloseWaitMs, this, [this] {
        services_.clearBox();
        hide();
    });
}

// Routes Esc and a system close through the delayed hide, rather than QDialog's immediate one.
void C2Array::reject() {
    OnClose();
}

// TakeSnapshot returns false when nothing new is ready, and the shown values then stay as they
// are. The newest input's time goes to the latency record before the grid is updated.
void C2Array::ShowLatest() {
    if (!refresher_->TakeSnapshot(snapshot_)) return;
    services_.latency.Showing(snapshot_.newestInput);
    grid_->SetModel(snapshot_.grid);
    const ArrayFigures& figures = snapshot_.figures;
    SetTextIfChanged(*minBox_, figures.minText);
    SetTextIfChanged(*maxBox_, figures.maxText);
    SetTextIfChanged(*jitterFigure_, figures.jitterText);
    SetTextIfChanged(*averageFigure_, figures.averageText);
    SetTextIfChanged(*infoBox_, figures.infoText);
}

// Read at every grid paint, so toggling a box takes effect on the next repaint without the
// refresher recomputing. Row 0 and column 0 of the grid are its headers.
void C2Array::DrawOverlay(QPainter& painter) {
    const GridModel& grid = snapshot_.grid;
    OverlayInputs inputs{.columns = snapshot_.columns,
                         .rows = snapshot_.rows,
                         .display = snapshot_.display,
                         .frameMax = snapshot_.frameMax,
                         .headerWidth = grid.ColumnWidth(0),
                         .headerHeight = grid.RowHeight(0),
                         .gridColumnCount = grid.ColumnCount(),
                         .gridRowCount = grid.RowCount(),
                         .plotLeft = snapshot_.plotLeft,
                         .plotTop = snapshot_.plotTop,
                         .plotWidth = snapshot_.plotWidth,
                         .plotHeight = snapshot_.plotHeight,
                         .options = {.xBar = xBarBox_->isChecked(),
                                     .yBar = yBarBox_->isChecked(),
                                     .guide = guideBox_->isChecked(),
                                     .xGraph = xGraphBox_->isChecked(),
                                     .yGraph = yGraphBox_->isChecked(),
                                     .drawing = drawingBox_->isChecked(),
                                     .axis = axisBox_->isChecked(),
                                     .guideSize = LeadingDecimal(guideSizeBox_->text().toStdString())}};
    // The touch history is copied only when Drawing or Axis needs it; otherwise inputs.trace stays
    // unset. The copy is made inside state.Read into trace_, which every paint reuses.
    if (inputs.options.drawing || inputs.options.axis) {
        services_.state.Read([trace = trace_.get()](const AcquisitionData& data) {
            trace->history = data.touchHistory;
            trace->count = data.historyCount;
            trace->writeIndex = data.historyWriteIndex;
            trace->screenSizeX = data.screenSizeX;
            trace->screenSizeY = data.screenSizeY;
        });
        inputs.trace = trace_.get();
    }
    nimbra::DrawOverlay(painter, inputs);
}

void C2Array::showEvent(QShowEvent* event) {
    // What came while the window was hidden waited for it.
    ShowLatest();
    QDialog::showEvent(event);
}

// The background covers the whole window on every paint; the legend is repainted only when the
// dirty region reaches it.
void C2Array::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(rect(), background_);
    // The boxes that change with every frame show the background through: their repaints pass here.
    if (event->region().intersects(LegendArea())) PaintLegend(painter);
}

}  // namespace nimbra
