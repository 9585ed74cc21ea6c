#pragma once

#include <QFont>

namespace nimbra::assets {

// The faces we prefer, from fonts-nanum and fonts-dejavu-core. When one is not installed the font falls
// back to the default sans face of the same weight, so text always shows.
inline constexpr char kHeadingFamily[] = "NanumGothic";
inline constexpr char kDisplayFamily[] = "NanumSquareRound";
inline constexpr char kVerdanaLikeFamily[] = "DejaVu Sans";

// Bold Korean-capable face for group-box captions, check boxes and the countdown.
QFont HeadingFont(int pointSize);

// Heavy rounded face for big numeric read-outs.
QFont DisplayFont(int pointSize);

// Plain sans face of Verdana's proportions, for the chart's labels.
QFont VerdanaLike(int pointSize);

}  // namespace nimbra::assets
