/*
 * Writes the synthesised chime through QSaveFile, so the target is replaced only if commit
 * succeeds; a failed open, a short write or a failed commit returns false.
 */
#include "assets/chime_file.h"

#include <QSaveFile>

#include "assets/chime_wave.h"

namespace nimbra::assets {

bool WriteChimeWave(const QString& path) {
    const std::vector<std::uint8_t> wave = SynthesiseChimeWave();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const auto size = static_cast<qint64>(wave.size());
    if (file.write(reinterpret_cast<const char*>(wave.data()), size) != size) return false;
    return file.commit();
}

}  // namespace nimbra::assets
