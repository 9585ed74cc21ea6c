/*
 * Turns the replay player's position, speed and rewind figures into the texts, slider range and
 * moves the player window shows and asks for, without any widgets. ReplayPosition counts frames
 * from 0, and the texts show them counted from 1.
 */
#include "app/player_panel.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace nimbra {

std::string FrameText(const ReplayPosition& position) {
    if (position.frameCount == 0) return "no frames";
    // position.frame 0 with frameCount 10 is shown as "frame 1 of 10".
    return "frame " + std::to_string(position.frame + 1) + " of " + std::to_string(position.frameCount);
}

std::string ClockText(std::uint64_t microseconds, bool withMilliseconds) {
    const std::uint64_t milliseconds = microseconds / 1000;
    const std::uint64_t seconds = milliseconds / 1000;
    char text[48];
    if (withMilliseconds) {
        // 65,250,000 µs gives 65250 ms and 65 s, printed as "1:05.250".
        std::snprintf(text, sizeof text, "%llu:%02llu.%03llu", static_cast<unsigned long long>(seconds / 60),
                      static_cast<unsigned long long>(seconds % 60),
                      static_cast<unsigned long long>(milliseconds % 1000));
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                      static_cast<unsigned long long>(seconds % 60));
    }
    return text;
}

std::string TimeText(const ReplayPosition& position) {
    if (!position.hasRecordedTimes || position.frameCount == 0) return {};
    // The length in whole seconds, rounded up: a recording of 7.999 s is not shown as 0:07 long.
    constexpr std::uint64_t kSecond = 1'000'000;
    // 7,999,000 µs rounds up to 8,000,000 and shows as 0:08; an exact 8,000,000 stays at 8 s.
    const std::uint64_t length = (position.totalMicroseconds + kSecond - 1) / kSecond * kSecond;
    return ClockText(position.microseconds, true) + " of " + ClockText(length, false);
}

SliderState SliderFor(const ReplayPosition& position) {
    // Slider values are ints, so frame numbers above INT_MAX are clamped; an empty source gives a
    // slider running from 0 to 0.
    constexpr std::size_t kLargest = std::numeric_limits<int>::max();
    const std::size_t last = position.frameCount == 0 ? 0 : position.frameCount - 1;
    return {.maximum = static_cast<int>(std::min(last, kLargest)),
            .value = static_cast<int>(std::min({position.frame, last, kLargest}))};
}

int SpeedIndex(ReplaySpeed speed) {
    for (std::size_t i = 0; i < kSpeedChoices.size(); ++i)
        if (kSpeedChoices[i].speed == speed) return static_cast<int>(i);
    // A speed missing from the list falls back to the index of × 1; × 1 is in kSpeedChoices, so
    // the recursion stops after one call.
    return SpeedIndex(ReplaySpeed::One);
}

ReplaySpeed SpeedAt(int index) {
    if (index < 0 || index >= static_cast<int>(kSpeedChoices.size())) return ReplaySpeed::One;
    return kSpeedChoices[static_cast<std::size_t>(index)].speed;
}

PlayerAction ActionForKey(PlayerKey key) {
    switch (key) {
        case PlayerKey::Left:
            return PlayerAction::StepBack;
        case PlayerKey::Right:
            return PlayerAction::StepForward;
        case PlayerKey::Home:
            return PlayerAction::ToStart;
        case PlayerKey::End:
            return PlayerAction::ToEnd;
        case PlayerKey::Space:
            return PlayerAction::PlayPause;
        case PlayerKey::Other:
            break;
    }
    return PlayerAction::None;
}

PlayerMove MoveFor(PlayerAction action, const ReplayPosition& position) {
    switch (action) {
        case PlayerAction::ToStart:
            return {.seekTo = 0};
        case PlayerAction::ToEnd:
            // With no frames there is no last frame to seek to, so the empty move is returned.
            if (position.frameCount == 0) return {};
            return {.seekTo = position.frameCount - 1};
        case PlayerAction::StepBack:
            return {.seekTo = std::nullopt, .step = -1};
        case PlayerAction::StepForward:
            return {.seekTo = std::nullopt, .step = 1};
        case PlayerAction::PlayPause:
        // PlayPause and None both give the empty move: no seek and a step of 0.
        case PlayerAction::None:
            break;
    }
    return {};
}

std::string EndText(const ReplayPosition& position) {
    return position.ended ? "End of the recording" : std::string();
}

std::string PlayPauseText(const ReplayPosition& position, bool browsing) {
    if (browsing) return "Live";
    return position.playing ? "Pause" : "Play";
}

std::string RewindText(const RewindHolding& holding) {
    if (holding.frames == 0) return "nothing kept yet";
    const auto megabytes = [](std::uint64_t bytes) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
        return std::string(text);
    };
    // boundBytes is rounded to the nearest whole megabyte, half a megabyte rounding up, so 1.5 MiB
    // shows as 2; bytes is shown with one decimal instead.
    const auto wholeMegabytes = std::to_string((holding.boundBytes + 512 * 1024) / (1024 * 1024));
    return "last " + ClockText(holding.spanMicroseconds, false) + " kept, " + megabytes(holding.bytes) +
           " MB of " + wholeMegabytes + " MB";
}

std::optional<RewindLimits> RewindLimitsFrom(int seconds, int megabytes) {
    // Either limit at 0 or below means no rewind at all, not a rewind without limits.
    if (seconds <= 0 || megabytes <= 0) return std::nullopt;
    return RewindLimits{.span = std::chrono::seconds(seconds),
                        .bytes = static_cast<std::size_t>(megabytes) << 20};
}

std::string SavedText(std::size_t frames, std::string_view path) {
    // The singular is used only for exactly 1; 0 reads "Saved 0 frames to".
    return "Saved " + std::to_string(frames) + (frames == 1 ? " frame to " : " frames to ") +
           std::string(path);
}

}  // namespace nimbra
