#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "link/acquisition_state.h"

namespace nimbra::sim {

// The texts the simulated bridge board answers with. Every reply ends with '#' and two characters,
// which is how the program knows it is complete.
inline constexpr std::string_view kAcknowledgementReply = "$OK#OK";
inline constexpr std::string_view kUnknownCommandReply = "$ERR#OK";

// The screen view's layout: "$QV", then x and y of the first two fingers as four hexadecimal digits
// each ("FFFFFFFF" for a missing finger), the number of fingers on the panel as two digits, a '0',
// the channel-flag character, and "#QV". The flag character is '@' plus a mask whose bit n is set
// when a finger lies over the n-th quarter of the panel, from the left; the screen view reads the
// low four bits of that character.
std::string TouchLayoutReply(std::span<const TouchPoint> touches);
inline constexpr std::size_t kTouchLayoutChannelOffset = 19;  // counted from after "$QV"

// The array view's layout: "$QV", every cell row by row as four hexadecimal digits (values outside
// 0..FFFF clamped), and "#OK".
std::string ArrayLayoutReply(std::span<const std::int32_t> samples);
std::size_t ArrayLayoutReplyBytes(std::size_t cells);

}  // namespace nimbra::sim
