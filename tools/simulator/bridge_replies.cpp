/*
 * Formats the simulated bridge's replies as fixed-width hexadecimal text, each built left to
 * right.
 */
#include "tools/simulator/bridge_replies.h"

#include <algorithm>
#include <array>

#include "tools/simulator/gesture_script.h"

namespace nimbra::sim {

namespace {

constexpr std::string_view kReplyStart = "$QV";
constexpr std::size_t kLayoutPoints = 2;
constexpr int kChannels = 4;

void AppendHex(std::string& text, unsigned value, int digits) {
    static constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                     '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    // Emits the low 4 × digits bits, most significant nibble first, in uppercase: 800 with 4
    // digits gives "0320".
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
}

char ChannelFlags(std::span<const TouchPoint> touches) {
    unsigned mask = 0;
    for (const TouchPoint& touch : touches) {
        // The quarter is x × 4 / kPanelWidth; on a panel 800 wide, x = 450 gives 1800 / 800 = 2.
        // The clamp keeps points at or past the edges in quarter 0 or 3.
        const int channel = std::clamp(touch.x * kChannels / kPanelWidth, 0, kChannels - 1);
        mask |= 1u << channel;
    }
    // '@' is 0x40, so masks 0 to 15 map to '@' through 'O'; fingers in quarters 0 and 2 give mask
    // 5, which is 'E'.
    return static_cast<char>('@' + mask);
}

}  // namespace

std::string TouchLayoutReply(std::span<const TouchPoint> touches) {
    std::string reply(kReplyStart);
    for (std::size_t i = 0; i < kLayoutPoints; ++i) {
        if (i < touches.size()) {
            // The uint16 cast turns a negative coordinate into its 16-bit pattern, so -1 is
            // written as "FFFF".
            AppendHex(reply, static_cast<std::uint16_t>(touches[i].x), 4);
            AppendHex(reply, static_cast<std::uint16_t>(touches[i].y), 4);
        } else {
            reply += "FFFFFFFF";
        }
    }
    // The finger count is capped at 0xFF so that it always fits in two digits.
    AppendHex(reply, static_cast<unsigned>(std::min<std::size_t>(touches.size(), 0xFF)), 2);
    reply += '0';
    reply += ChannelFlags(touches);
    reply += "#QV";
    return reply;
}

std::string ArrayLayoutReply(std::span<const std::int32_t> samples) {
    std::string reply(kReplyStart);
    // Reserving the exact size avoids reallocations while appending; for 21 × 13 = 273 cells, that
    // is 3 + 1092 + 3 = 1098 bytes.
    reply.reserve(ArrayLayoutReplyBytes(samples.size()));
    for (std::int32_t sample : samples)
        AppendHex(reply, static_cast<unsigned>(std::clamp(sample, 0, 0xFFFF)), 4);
    reply += "#OK";
    return reply;
}

std::size_t ArrayLayoutReplyBytes(std::size_t cells) {
    return kReplyStart.size() + 4 * cells + 3;
}

}  // namespace nimbra::sim
