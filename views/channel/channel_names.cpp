#include "views/channel/channel_names.h"

#include <cstdio>

namespace nimbra {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

std::string_view TrimAny(std::string_view text, std::string_view characters) {
    const std::size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string ChannelKey(int channel) {
    char key[16];
    const int length = std::snprintf(key, sizeof key, "ch%02d", channel);
    return std::string(key, static_cast<std::size_t>(length));
}

// The key's characters go first, so that the channel number typed after a name ("Left 7") goes with the
// blank before it.
std::string TrimChannelName(std::string_view name, int channel) {
    const std::string key = ChannelKey(channel);
    std::string_view trimmed = TrimAny(name, key);
    trimmed = TrimAny(trimmed, ":");
    trimmed = TrimAny(trimmed, kWhiteSpace);
    return std::string(trimmed);
}

}  // namespace nimbra
