/*
 * Turns arbitrary bytes into terminal-safe text in one pass, keeping, dropping or escaping each
 * byte.
 */
#include "tools/printable_console_sink.h"

namespace nimbra::cli {

std::string PrintableText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool lineEndFollows = i + 1 < text.size() && text[i + 1] == '\n';
        // A CR directly before an LF is dropped, so CR LF prints as one line end; a lone CR, or
        // one that ends the text, falls through to the \r escape.
        if (byte == '\r' && lineEndFollows) continue;
        if (byte == '\n') {
            shown += '\n';
        } else if (byte == '\\') {
            shown += "\\\\";
        } else if (byte == '\t') {
            shown += "\\t";
        } else if (byte == '\r') {
            shown += "\\r";
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += static_cast<char>(byte);
        } else {
            // DEL and every byte from 0x80 up land here too and become \x with two lowercase hex
            // digits: 0x1B gives \x1b.
            static constexpr char kHexDigits[] = "0123456789abcdef";
            shown += "\\x";
            shown += kHexDigits[byte >> 4];
            shown += kHexDigits[byte & 0x0F];
        }
    }
    return shown;
}

}  // namespace nimbra::cli
