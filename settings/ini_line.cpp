/*
 * Sorts one raw line into a blank or comment, a section header or a key=value entry. It keeps the
 * trimmed name and, for an entry, the byte range of the trimmed value inside the untouched text.
 * Make classifies the line once, when it is built. ReplaceValue then rewrites only that range, so
 * the key's spelling and the spacing around the value render back unchanged.
 */
#include "settings/ini_line.h"

#include <utility>

#include "settings/ascii_text.h"

namespace nimbra {

namespace {

void Classify(IniLine& line, std::size_t skipped) {
    const std::string_view content = std::string_view(line.text).substr(skipped);
    std::size_t first = 0;
    while (first < content.size() && IsIniBlank(content[first])) ++first;
    if (first == content.size() || content[first] == ';') return;

    // A header without its closing bracket still names a section, so a typo cannot turn the lines
    // below it into keys of the section above.
    if (content[first] == '[') {
        // The last ']' ends the name, so "[a]b]" names "a]b"; with no ']' the name runs to the
        // end, so "[Main" names "Main".
        const std::size_t close = content.rfind(']');
        const std::size_t nameEnd = close == std::string_view::npos || close < first ? content.size() : close;
        line.kind = IniLine::Kind::kSection;
        line.name = TrimIniBlanks(content.substr(first + 1, nameEnd - first - 1));
        return;
    }

    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view key = TrimIniBlanks(content.substr(0, equals));
    if (key.empty()) return;

    std::size_t valueEnd = content.size();
    while (valueEnd > equals + 1 && IsIniBlank(content[valueEnd - 1])) --valueEnd;
    std::size_t valueBegin = equals + 1;
    while (valueBegin < valueEnd && IsIniBlank(content[valueBegin])) ++valueBegin;

    line.kind = IniLine::Kind::kEntry;
    line.name = key;
    // The offsets are shifted by `skipped` so they index `text` itself, where a byte-order mark
    // still sits before the content.
    line.valueBegin = skipped + valueBegin;
    line.valueEnd = skipped + valueEnd;
}

}  // namespace

IniLine IniLine::Make(std::string text, std::string eol, std::size_t skipped) {
    IniLine line;
    line.text = std::move(text);
    line.eol = std::move(eol);
    Classify(line, skipped < line.text.size() ? skipped : line.text.size());
    return line;
}

bool IniLine::IsBlank() const {
    return TrimIniBlanks(text).empty();
}

void IniLine::ReplaceValue(std::string_view value) {
    text.replace(valueBegin, valueEnd - valueBegin, value);
    valueEnd = valueBegin + value.size();
}

}  // namespace nimbra
