/*
 * A frameless tool window that shows the host's replay position and turns button clicks, key
 * presses and slider drags into calls on PlayerWindowHost. Clicks and keys are both mapped to a
 * PlayerAction and go through Act, which asks the host to play/pause, seek or step and then calls
 * Refresh. Refresh reads the position back from the host and redraws every text, the play/pause
 * label and the slider. A QTimer drives Tick while the window is shown, and PaceTicks chooses
 * between a screen-rate interval and kStillTickMs. The host is held by reference and must outlive
 * the window.
 */
#include "app/player_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include "assets/view_backgrounds.h"
#include "ui/dialog_controls.h"
#include "ui/dialog_units.h"
#include "ui/frameless_window.h"

namespace nimbra {

namespace {

// Corner size given to SetRoundedOutline for the window's outline.
constexpr int kCornerSize = 5;
const QColor kLabelColour(50, 50, 50);
const QColor kEndColour(200, 30, 30);

// Translates Qt key codes into the player's own key enum, so ActionForKey needs no Qt types; any
// unlisted key becomes Other.
PlayerKey KeyOf(int key) {
    switch (key) {
        case Qt::Key_Left:
            return PlayerKey::Left;
        case Qt::Key_Right:
            return PlayerKey::Right;
        case Qt::Key_Home:
            return PlayerKey::Home;
        case Qt::Key_End:
            return PlayerKey::End;
        case Qt::Key_Space:
            return PlayerKey::Space;
        default:
            return PlayerKey::Other;
    }
}

}  // namespace

// Qt::Window makes this a separate top-level window even though owner is its parent, and Qt
// deletes it together with owner.
PlayerWindow::PlayerWindow(QWidget& owner, PlayerWindowHost& host)
    : QWidget(&owner, Qt::Window | Qt::FramelessWindowHint), host_(host) {
    setObjectName("playerWindow");
    setWindowTitle("NIMBRA PLAYER");
    setFixedSize(SmallDialogRect(0, 0, 262, 82).size());
    MoveByBody(*this);
    setStyleSheet("QWidget { font: 7pt \"DejaVu Sans\"; }");
    // Rendered once at the fixed size set above, which is why setFixedSize must come first;
    // paintEvent only draws this image.
    background_ = assets::ViewBackground(size());
    SetRoundedOutline(*this, kCornerSize);
    BuildControls();
    // Parented to the window so Qt deletes it; it starts only in showEvent.
    tick_ = new QTimer(this);
    tick_->setObjectName("tickTimer");
    connect(tick_, &QTimer::timeout, this, &PlayerWindow::Tick);
    // The filter sits on the whole application, so key presses reach it whichever child receives
    // them; eventFilter keeps only those aimed at this window. The destructor removes it so the
    // application never calls into a destroyed window.
    qApp->installEventFilter(this);
}

PlayerWindow::~PlayerWindow() {
    qApp->removeEventFilter(this);
}

void PlayerWindow::BuildControls() {
    const auto label = [this](const char* name, QRect geometry, Qt::Alignment alignment) {
        QLabel* text = AddDialogLabel(*this, QString(), geometry, kLabelColour);
        text->setObjectName(name);
        text->setAlignment(alignment | Qt::AlignVCenter);
        return text;
    };
    const auto button = [this](const QString& text, const char* name, QRect geometry, const QString& tip) {
        QPushButton* made = AddDialogButton(*this, text, name, geometry);
        made->setToolTip(tip);
        // The keys belong to the player, not to the button that was clicked last.
        made->setFocusPolicy(Qt::NoFocus);
        return made;
    };

    frameText_ = label("frameText", SmallDialogRect(8, 5, 120, 10), Qt::AlignLeft);
    timeText_ = label("timeText", SmallDialogRect(130, 5, 124, 10), Qt::AlignRight);
    // With tracking on, valueChanged fires at every step of a drag, not just on release, so the
    // position follows the handle.
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName("positionSlider");
    slider_->setGeometry(SmallDialogRect(6, 17, 250, 12));
    slider_->setFocusPolicy(Qt::NoFocus);
    slider_->setTracking(true);

    toStart_ = button("|◀◀", "toStartButton", SmallDialogRect(8, 33, 22, 14), "To the first frame (Home)");
    stepBack_ = button("◀|", "stepBackButton", SmallDialogRect(32, 33, 22, 14), "One frame back (Left)");
    playPause_ = button("Play", "playPauseButton", SmallDialogRect(56, 33, 34, 14), "Play or pause (Space)");
    stepForward_ =
        button("|▶", "stepForwardButton", SmallDialogRect(92, 33, 22, 14), "One frame forward (Right)");
    toEnd_ = button("▶▶|", "toEndButton", SmallDialogRect(116, 33, 22, 14), "To the last frame (End)");

    speedList_ = new QComboBox(this);
    speedList_->setObjectName("speedList");
    speedList_->setGeometry(SmallDialogRect(144, 33, 74, 14));
    speedList_->setFocusPolicy(Qt::NoFocus);
    // The entries follow the order of kSpeedChoices, which is what lets SpeedAt and SpeedIndex
    // convert between a list index and a speed.
    for (const SpeedChoice& choice : kSpeedChoices)
        speedList_->addItem(
            QString::fromUtf8(choice.label.data(), static_cast<qsizetype>(choice.label.size())));
    // Starts at speed One until the host calls SetSpeed.
    speedList_->setCurrentIndex(SpeedIndex(ReplaySpeed::One));
    loopBox_ = new QCheckBox("Loop", this);
    loopBox_->setObjectName("loopBox");
    loopBox_->setGeometry(SmallDialogRect(222, 34, 34, 12));
    loopBox_->setFocusPolicy(Qt::NoFocus);
    QPalette palette = loopBox_->palette();
    palette.setColor(QPalette::WindowText, kLabelColour);
    loopBox_->setPalette(palette);

    statusText_ = label("statusText", SmallDialogRect(8, 51, 196, 10), Qt::AlignLeft);
    noticeText_ = label("noticeText", SmallDialogRect(8, 63, 248, 14), Qt::AlignLeft);
    noticeText_->setWordWrap(true);
    saveButton_ = button("Save…", "saveButton", SmallDialogRect(210, 49, 46, 13),
                         "Write the frames kept as a recording");
    // Hidden until SetMode switches to Rewind.
    saveButton_->hide();

    connect(toStart_, &QPushButton::clicked, this, [this] { Act(PlayerAction::ToStart); });
    connect(stepBack_, &QPushButton::clicked, this, [this] { Act(PlayerAction::StepBack); });
    connect(playPause_, &QPushButton::clicked, this, [this] { Act(PlayerAction::PlayPause); });
    connect(stepForward_, &QPushButton::clicked, this, [this] { Act(PlayerAction::StepForward); });
    connect(toEnd_, &QPushButton::clicked, this, [this] { Act(PlayerAction::ToEnd); });
    // activated fires only for a user's pick, so SetSpeed's setCurrentIndex never echoes back to
    // the host; the loop box's clicked has the same property for SetLoop's setChecked.
    connect(speedList_, &QComboBox::activated, this,
            [this](int index) { host_.PlayerSpeed(SpeedAt(index)); });
    connect(loopBox_, &QCheckBox::clicked, this, [this](bool checked) { host_.PlayerLoop(checked); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { host_.PlayerSave(); });
    // Set from the player's position with signals blocked, so every change seen here is the user's.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        // A negative value is clamped to frame 0. The seek is not sent at once: it waits in seeks_
        // for Tick, and PaceTicks(true) makes that tick come at the screen's rate.
        seeks_.Request(static_cast<std::size_t>(std::max(value, 0)));
        PaceTicks(true);
    });
}

void PlayerWindow::SetMode(Mode mode) {
    mode_ = mode;
    const bool rewind = mode == Mode::Rewind;
    saveButton_->setVisible(rewind);
    speedList_->setEnabled(!rewind);
    loopBox_->setEnabled(!rewind);
    // Leaving rewind drops the holding text, so the status line cannot show it in recording mode.
    if (!rewind) holdingText_.clear();
    Refresh();
}

void PlayerWindow::SetNotice(const QString& text) {
    noticeText_->setText(text);
}

void PlayerWindow::SetHolding(const RewindHolding& holding) {
    holdingText_ = QString::fromStdString(RewindText(holding));
    Refresh();
}

void PlayerWindow::SetSpeed(ReplaySpeed speed) {
    speedList_->setCurrentIndex(SpeedIndex(speed));
}

void PlayerWindow::SetLoop(bool loop) {
    loopBox_->setChecked(loop);
}

// Play/pause goes straight to the host. Any other action becomes a PlayerMove computed from the
// current position: an absolute seek wins over a relative step, and a zero step does nothing.
// Refresh then shows the result without waiting for a tick.
void PlayerWindow::Act(PlayerAction action) {
    if (action == PlayerAction::PlayPause) {
        host_.PlayerPlayPause();
    } else {
        const PlayerMove move = MoveFor(action, host_.PlayerPosition());
        if (move.seekTo) {
            host_.PlayerSeek(*move.seekTo);
        } else if (move.step != 0) {
            host_.PlayerStep(move.step);
        }
    }
    Refresh();
}

// Forwards the slider's pending seek only when seeks_ hands one over, then redraws and tells the
// host a tick has passed.
void PlayerWindow::Tick() {
    if (const std::optional<std::size_t> frame = seeks_.TakeDue()) host_.PlayerSeek(*frame);
    Refresh();
    host_.PlayerViewsPainted();
}

void PlayerWindow::Refresh() {
    const ReplayPosition position = host_.PlayerPosition();
    frameText_->setText(QString::fromStdString(FrameText(position)));
    timeText_->setText(QString::fromStdString(TimeText(position)));
    const std::string end = EndText(position);
    // The end text takes the status line when there is one; otherwise the line shows the holding
    // text, which is empty outside rewind.
    statusText_->setText(end.empty() ? holdingText_ : QString::fromStdString(end));
    // The end stands out; what the rewind holds reads as the other texts.
    QPalette palette = statusText_->palette();
    palette.setColor(QPalette::WindowText, end.empty() ? kLabelColour : kEndColour);
    statusText_->setPalette(palette);
    playPause_->setText(QString::fromStdString(PlayPauseText(position, mode_ == Mode::Rewind)));
    // The handle stays where the user holds it until the drag ends.
    if (!slider_->isSliderDown()) {
        const SliderState state = SliderFor(position);
        // Without the blocker, setRange and setValue would emit valueChanged and queue a seek to
        // the frame that is already shown.
        const QSignalBlocker quiet(slider_);
        slider_->setRange(0, state.maximum);
        slider_->setValue(state.value);
    }
    // A playing player keeps the fast pace; a paused one drops to kStillTickMs, which is 250 ms or
    // four looks a second.
    PaceTicks(position.playing);
}

// Does nothing while hidden, so the timer that hideEvent stopped stays stopped. The timer is
// restarted only when it is idle or its interval changes, because start() resets the countdown and
// calling it at every Refresh would keep pushing the next tick back.
void PlayerWindow::PaceTicks(bool screenRate) {
    if (!isVisible()) return;
    const int interval = screenRate ? ScreenTickMs(*this) : kStillTickMs;
    if (!tick_->isActive() || tick_->interval() != interval) tick_->start(interval);
}

bool PlayerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The watched object may not be a widget, and widgets in other windows are left alone.
    if (widget == nullptr || widget->window() != this) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const PlayerAction action = ActionForKey(KeyOf(key->key()));
    // Keys with no player action pass on untouched; handled ones are consumed so no child also
    // acts on them.
    if (action == PlayerAction::None) return false;
    Act(action);
    return true;
}

void PlayerWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), background_);
}

// Starts at the screen's rate; Refresh then slows the timer through PaceTicks if the player is
// paused.
void PlayerWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    tick_->start(ScreenTickMs(*this));
    Refresh();
}

// Stopping before the base handler means no tick runs while the window is hidden.
void PlayerWindow::hideEvent(QHideEvent* event) {
    tick_->stop();
    QWidget::hideEvent(event);
}

}  // namespace nimbra
