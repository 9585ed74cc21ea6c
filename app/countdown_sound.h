#pragma once

#include <QObject>
#include <QTemporaryFile>
#include <memory>

class QSoundEffect;

namespace nimbra {

class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;
    virtual void Play() = 0;
};

// The countdown's chime through Qt Multimedia. Without an audio device it stays silent.
class ChimePlayer final : public SoundPlayer {
  public:
    ChimePlayer();
    ~ChimePlayer() override;
    void Play() override;

  private:
    QTemporaryFile file_;
    std::unique_ptr<QSoundEffect> effect_;
};

}  // namespace nimbra
