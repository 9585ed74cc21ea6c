#pragma once

#include <QString>

namespace nimbra::assets {

// Writes the countdown chime as a WAVE file, for players that only take a file (QSoundEffect). False
// when the file cannot be written.
bool WriteChimeWave(const QString& path);

}  // namespace nimbra::assets
