#pragma once

#include <string>
#include <string_view>

namespace nimbra {

// "ch%02d" of the channel: its settings key and default name.
std::string ChannelKey(int channel);

// A typed channel name as it is kept: trimmed at both ends of every character of its key (for channel 7:
// c, h, 0, 7), then of colons, then of white space.
std::string TrimChannelName(std::string_view name, int channel);

}  // namespace nimbra
