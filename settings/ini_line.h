#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nimbra {

// One line of a settings file exactly as it was read, and what it means for lookups. Rendering a line
// gives back its bytes unchanged.
struct IniLine {
    enum class Kind { kOther, kSection, kEntry };

    // `text` without its line end; `skipped` leading bytes (a byte-order mark) take no part in the
    // line's meaning.
    static IniLine Make(std::string text, std::string eol, std::size_t skipped = 0);

    bool IsBlank() const;
    std::string_view Value() const {
        return std::string_view(text).substr(valueBegin, valueEnd - valueBegin);
    }
    // Keeps everything around the value as it was: the key's spelling and the blanks on both sides.
    void ReplaceValue(std::string_view value);

    Kind kind = Kind::kOther;
    std::string text;
    std::string eol;   // "\n", "\r\n", "\r", or empty for a last line without a line end
    std::string name;  // the section's or the key's name, trimmed
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
};

}  // namespace nimbra
