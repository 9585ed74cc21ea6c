/*
 * Plays the countdown chime by writing its wave data once to a temporary file and pointing a
 * QSoundEffect at that file.
 */
#include "app/countdown_sound.h"

#include <QDir>
#include <QSoundEffect>
#include <QUrl>

#include "assets/chime_file.h"

namespace nimbra {

ChimePlayer::ChimePlayer() : file_(QDir::tempPath() + "/nimbra-chime-XXXXXX.wav") {
    if (!file_.open()) return;
    file_.close();
    if (!assets::WriteChimeWave(file_.fileName())) return;
    effect_ = std::make_unique<QSoundEffect>();
    effect_->setSource(QUrl::fromLocalFile(file_.fileName()));
}

ChimePlayer::~ChimePlayer() = default;

void ChimePlayer::Play() {
    // Stays silent when the file could not be made or the sound failed to load.
    if (effect_ && effect_->status() != QSoundEffect::Error) effect_->play();
}

}  // namespace nimbra
