#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_line.h"

namespace nimbra {

// The text of a settings file as lines, with the lookups and the change the profile functions make.
// Section and key names match without regard to ASCII case and without the blanks around them. When a
// section or a key appears twice, the first one is read and changed; the later ones are kept as they are.
// Lines before the first section, comments and lines that are not "key=value" are never read but are
// rendered back byte for byte, as is every line a change does not touch.
class IniDocument {
  public:
    static IniDocument Parse(std::string_view text);

    // The trimmed value text, nothing when the section or the key is missing.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

    // Replaces the key's value, or adds the key at the end of its section, or adds the section at the end
    // of the text. The value is stored trimmed. Returns false, and changes nothing, when a name is empty or
    // something cannot be stored on one line and read back as written.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    // Whether Set would store the value: the names are not empty and nothing needs a second line.
    static bool CanStore(std::string_view section, std::string_view key, std::string_view value);
    // Whether Set of the value would leave the text as it is.
    bool Holds(std::string_view section, std::string_view key, std::string_view value) const;

    std::string Render() const;
    const std::vector<IniLine>& Lines() const { return lines_; }

  private:
    std::optional<std::size_t> FindSection(std::string_view section) const;
    std::optional<std::size_t> FindEntry(std::size_t header, std::string_view key) const;
    std::size_t SectionEnd(std::size_t header) const;
    std::size_t LastNonBlankLineOfSection(std::size_t header) const;
    std::string LineEndBetween(const IniLine* before, std::string_view text, const IniLine* after) const;
    void Insert(std::size_t index, std::string text);
    void Append(std::string text);

    std::vector<IniLine> lines_;
    std::string eol_ = "\n";  // the first line end of the text, used for the lines a change adds
};

}  // namespace nimbra
