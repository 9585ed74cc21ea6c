#pragma once

#include <QImage>
#include <QWidget>
#include <cstddef>

#include "app/player_panel.h"
#include "link/replay_player.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace nimbra {

// What the player window drives; the main window, which owns the player and the run's pause.
class PlayerWindowHost {
  public:
    virtual ~PlayerWindowHost() = default;
    virtual ReplayPosition PlayerPosition() const = 0;
    // The run's one pause: the main window's PAUSE and the player's play/pause are the same state.
    virtual void PlayerPlayPause() = 0;
    virtual void PlayerSeek(std::size_t frame) = 0;
    virtual void PlayerStep(int frames) = 0;
    virtual void PlayerSpeed(ReplaySpeed speed) = 0;
    virtual void PlayerLoop(bool loop) = 0;
    // Once a tick of the window, for the speed that plays a frame each time the views have painted.
    virtual void PlayerViewsPainted() = 0;
    // Writes the frames a paused live run kept as a recording.
    virtual void PlayerSave() = 0;
};

// The small window beside the main window that shows where the player is and moves it: a slider over
// the frames, the frame and its time, to start, step back, play/pause, step forward, to end, the speed,
// loop, a notice line and, over the frames a live run kept, Save…. It repaints from the player's
// position at most at the screen's rate; the arrow keys, Home, End and Space work while it has focus.
class PlayerWindow final : public QWidget {
    Q_OBJECT
  public:
    enum class Mode { Recording, Rewind };
    static constexpr int kStillTickMs = 250;

    PlayerWindow(QWidget& owner, PlayerWindowHost& host);
    ~PlayerWindow() override;

    void SetMode(Mode mode);
    Mode CurrentMode() const { return mode_; }
    // A line for what the user should know of the source (no time index, a frame that could not be
    // read, a save that worked or failed); empty hides nothing, it just clears the line.
    void SetNotice(const QString& text);
    // The rewind mode's statement of what the live run kept.
    void SetHolding(const RewindHolding& holding);
    void SetSpeed(ReplaySpeed speed);
    void SetLoop(bool loop);
    // Shows the player's position now rather than at the next tick.
    void Refresh();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void BuildControls();
    void Act(PlayerAction action);
    void Tick();
    // Only a playing player moves by itself, and a seek the slider asked for waits for the next tick:
    // those tick at the screen's rate. A still player is looked at a few times a second, enough for
    // what other windows change; the user's actions here refresh at once.
    void PaceTicks(bool screenRate);

    PlayerWindowHost& host_;
    Mode mode_ = Mode::Recording;
    SeekThrottle seeks_;
    QImage background_;
    QString holdingText_;

    QLabel* frameText_ = nullptr;
    QLabel* timeText_ = nullptr;
    QSlider* slider_ = nullptr;
    QPushButton* toStart_ = nullptr;
    QPushButton* stepBack_ = nullptr;
    QPushButton* playPause_ = nullptr;
    QPushButton* stepForward_ = nullptr;
    QPushButton* toEnd_ = nullptr;
    QComboBox* speedList_ = nullptr;
    QCheckBox* loopBox_ = nullptr;
    QLabel* statusText_ = nullptr;
    QLabel* noticeText_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QTimer* tick_ = nullptr;
};

}  // namespace nimbra
