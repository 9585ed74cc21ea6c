#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "link/replay_player.h"
#include "link/rewind_buffer.h"

namespace nimbra {

// What the player window shows and does, worked out from the player's position, apart from the
// widgets that show it.

// "frame 12 of 3456" (counted from 1); "no frames" for an empty source.
std::string FrameText(const ReplayPosition& position);

// "0:01.250 of 2:05" when the frames carry the times they arrived at; empty otherwise, since the
// steady pace of a recording without its time index says nothing of when its frames came.
std::string TimeText(const ReplayPosition& position);

// "1:05.250", or "1:05" without the milliseconds; minutes go past 59 rather than into hours.
std::string ClockText(std::uint64_t microseconds, bool withMilliseconds);

// The position slider: one step per frame.
struct SliderState {
    int maximum = 0;
    int value = 0;
    bool operator==(const SliderState&) const = default;
};
SliderState SliderFor(const ReplayPosition& position);

struct SpeedChoice {
    ReplaySpeed speed;
    std::string_view label;
};
// The speed list's entries, in the order shown.
inline constexpr std::array<SpeedChoice, 7> kSpeedChoices = {{
    {ReplaySpeed::Quarter, "× 0.25"},
    {ReplaySpeed::Half, "× 0.5"},
    {ReplaySpeed::One, "× 1"},
    {ReplaySpeed::Two, "× 2"},
    {ReplaySpeed::Four, "× 4"},
    {ReplaySpeed::Eight, "× 8"},
    {ReplaySpeed::AsFastAsViewsPaint, "as fast as the views paint"},
}};
// The speed list's index of the speed.
int SpeedIndex(ReplaySpeed speed);
// The speed of the list's index; × 1 for an index outside the list.
ReplaySpeed SpeedAt(int index);

// What the player's buttons and keys ask for.
enum class PlayerAction { None, ToStart, StepBack, PlayPause, StepForward, ToEnd };
// The keys the player window answers, apart from the toolkit's key codes.
enum class PlayerKey { Left, Right, Home, End, Space, Other };
PlayerAction ActionForKey(PlayerKey key);

// Where an action moves to: a frame to seek, or a step of one frame back or forward. Steps and seeks
// pause first, so that the frame reached stays on the screen.
struct PlayerMove {
    std::optional<std::size_t> seekTo;
    int step = 0;
    bool operator==(const PlayerMove&) const = default;
};
PlayerMove MoveFor(PlayerAction action, const ReplayPosition& position);

// "End of the recording" once the last frame was played with loop off; empty otherwise.
std::string EndText(const ReplayPosition& position);

// The play/pause button's text: "Play" while paused, ended or idle, "Pause" while frames play; while
// browsing the frames a paused live run kept, "Live", since playing there goes back to the live run.
std::string PlayPauseText(const ReplayPosition& position, bool browsing);

// What the frames a live run kept for rewinding hold: "last 0:42 kept, 3.1 MB of 64 MB".
struct RewindHolding {
    std::size_t frames = 0;
    std::uint64_t spanMicroseconds = 0;  // from the oldest kept frame to the newest
    std::uint64_t bytes = 0;
    std::uint64_t boundBytes = 0;
};
std::string RewindText(const RewindHolding& holding);

// The rewind's limits from its settings: none when either is 0 or less, which keeps nothing.
std::optional<RewindLimits> RewindLimitsFrom(int seconds, int megabytes);

// "Saved 1234 frames to /tmp/glitch.dat"
std::string SavedText(std::size_t frames, std::string_view path);

// A slider dragged faster than the window repaints asks for more seeks than the player needs: only the
// latest frame asked for is sought, once a tick.
class SeekThrottle {
  public:
    void Request(std::size_t frame) { pending_ = frame; }
    // The frame to seek now, if any was asked for since the last tick.
    std::optional<std::size_t> TakeDue() { return std::exchange(pending_, std::nullopt); }

  private:
    std::optional<std::size_t> pending_;
};

}  // namespace nimbra
