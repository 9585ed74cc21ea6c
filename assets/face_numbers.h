#pragma once

namespace nimbra::assets {

// The button faces by the numbers the windows know them by. "Up" is a button's normal face, "down" its
// pressed face; the media buttons change face with their state instead.
inline constexpr int kRunIdleUp = 498;
inline constexpr int kRunIdleDown = 497;
inline constexpr int kRunRunningUp = 501;
inline constexpr int kRunRunningDown = 582;
inline constexpr int kPauseNormal = 586;
inline constexpr int kPausePaused = 585;
inline constexpr int kCloseUp = 500;
inline constexpr int kCloseDown = 499;
inline constexpr int kAboutUp = 593;
inline constexpr int kAboutDown = 592;
inline constexpr int kCmdUp = 496;
inline constexpr int kCmdDown = 495;
inline constexpr int kCmdGreyed = 523;
inline constexpr int kRecordOff = 584;
inline constexpr int kRecordOn = 583;
inline constexpr int kPlayIdle = 588;
inline constexpr int kPlayPlaying = 587;
inline constexpr int kSendUp = 590;
inline constexpr int kSendDown = 589;  // also the face of a disabled SEND

}  // namespace nimbra::assets
