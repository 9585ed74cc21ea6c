/*
 * Builds fonts by trying the named families in order against the installed families, ignoring
 * case. The first one found is used; otherwise the system's general font is given the requested
 * point size and weight.
 */
#include "assets/fonts.h"

#include <QFontDatabase>
#include <QStringList>
#include <initializer_list>

namespace nimbra::assets {
namespace {

QFont FirstInstalled(std::initializer_list<const char*> families, int pointSize, QFont::Weight weight) {
    const QStringList installed = QFontDatabase::families();
    for (const char* family : families) {
        if (installed.contains(QString::fromUtf8(family), Qt::CaseInsensitive)) {
            return QFont(QString::fromUtf8(family), pointSize, weight);
        }
    }
    QFont fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    fallback.setPointSize(pointSize);
    fallback.setWeight(weight);
    return fallback;
}

}  // namespace

QFont HeadingFont(int pointSize) {
    return FirstInstalled({kHeadingFamily}, pointSize, QFont::Bold);
}

QFont DisplayFont(int pointSize) {
    // Tries a second rounded face and then the heading face before falling back to the system
    // font.
    return FirstInstalled({kDisplayFamily, "NanumSquare", kHeadingFamily}, pointSize, QFont::Bold);
}

QFont VerdanaLike(int pointSize) {
    return FirstInstalled({kVerdanaLikeFamily}, pointSize, QFont::Normal);
}

}  // namespace nimbra::assets
