#include "settings/ini_document.h"

#include <utility>

#include "settings/ascii_text.h"

namespace nimbra {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A key that started with '[' or ';' would read back as a section header or a comment, and one holding
// '=' would read back as a shorter key.
bool CanStoreKey(std::string_view key) {
    return !key.empty() && !HasLineBreak(key) && key.find('=') == std::string_view::npos &&
           key.front() != '[' && key.front() != ';';
}

bool CanStoreSection(std::string_view section) {
    return !section.empty() && !HasLineBreak(section);
}

}  // namespace

// A line ends at "\r\n", "\n" or a lone "\r", the line end of old Mac OS files.
IniDocument IniDocument::Parse(std::string_view text) {
    IniDocument document;
    const std::size_t skipped = text.starts_with(kUtf8ByteOrderMark) ? kUtf8ByteOrderMark.size() : 0;
    bool eolKnown = false;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lineEnd = text.find_first_of("\r\n", start);
        const std::string_view body = text.substr(start, lineEnd - start);
        std::string eol;
        if (lineEnd != std::string_view::npos) {
            eol = text.substr(lineEnd).starts_with("\r\n") ? "\r\n" : std::string(1, text[lineEnd]);
            if (!eolKnown) document.eol_ = eol;
            eolKnown = true;
        }
        const std::size_t eolSize = eol.size();
        document.lines_.push_back(IniLine::Make(std::string(body), std::move(eol), start == 0 ? skipped : 0));
        if (lineEnd == std::string_view::npos) break;
        start = lineEnd + eolSize;
    }
    return document;
}

std::optional<std::string_view> IniDocument::Find(std::string_view section, std::string_view key) const {
    const auto header = FindSection(TrimIniBlanks(section));
    if (!header) return std::nullopt;
    const auto entry = FindEntry(*header, TrimIniBlanks(key));
    if (!entry) return std::nullopt;
    return lines_[*entry].Value();
}

bool IniDocument::CanStore(std::string_view section, std::string_view key, std::string_view value) {
    return CanStoreSection(TrimIniBlanks(section)) && CanStoreKey(TrimIniBlanks(key)) &&
           !HasLineBreak(TrimIniBlanks(value));
}

bool IniDocument::Holds(std::string_view section, std::string_view key, std::string_view value) const {
    return CanStore(section, key, value) && Find(section, key) == TrimIniBlanks(value);
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    if (!CanStore(section, key, value)) return false;
    section = TrimIniBlanks(section);
    key = TrimIniBlanks(key);
    value = TrimIniBlanks(value);

    std::string entryText = std::string(key) + "=" + std::string(value);
    const auto header = FindSection(section);
    if (!header) {
        if (!lines_.empty() && !lines_.back().IsBlank()) Append("");
        Append("[" + std::string(section) + "]");
        Append(std::move(entryText));
        return true;
    }
    if (const auto entry = FindEntry(*header, key)) {
        lines_[*entry].ReplaceValue(value);
        return true;
    }
    // After the section's last line rather than before the next header, so that the blank lines that
    // set the next section apart stay where they are.
    Insert(LastNonBlankLineOfSection(*header) + 1, std::move(entryText));
    return true;
}

std::string IniDocument::Render() const {
    std::string text;
    for (const IniLine& line : lines_) text += line.text + line.eol;
    return text;
}

std::optional<std::size_t> IniDocument::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == IniLine::Kind::kSection && EqualsIgnoringAsciiCase(lines_[i].name, section)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> IniDocument::FindEntry(std::size_t header, std::string_view key) const {
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines_[i].kind == IniLine::Kind::kEntry && EqualsIgnoringAsciiCase(lines_[i].name, key)) return i;
    }
    return std::nullopt;
}

std::size_t IniDocument::SectionEnd(std::size_t header) const {
    std::size_t end = header + 1;
    while (end < lines_.size() && lines_[end].kind != IniLine::Kind::kSection) ++end;
    return end;
}

std::size_t IniDocument::LastNonBlankLineOfSection(std::size_t header) const {
    std::size_t last = SectionEnd(header) - 1;
    while (last > header && lines_[last].IsBlank()) --last;
    return last;
}

// A lone "\r" followed by "\n" reads back as one "\r\n", which would swallow a blank line between
// them; a file that mixes line ends can put a new line in just such a place.
std::string IniDocument::LineEndBetween(const IniLine* before, std::string_view text,
                                        const IniLine* after) const {
    const bool blankAfterLoneCr = text.empty() && before && before->eol == "\r" && eol_ == "\n";
    const bool loneCrBeforeBlank =
        eol_ == "\r" && after && after->text.empty() && after->eol.starts_with('\n');
    return blankAfterLoneCr || loneCrBeforeBlank ? "\r\n" : eol_;
}

void IniDocument::Insert(std::size_t index, std::string text) {
    if (index == lines_.size()) {
        Append(std::move(text));
        return;
    }
    std::string eol = LineEndBetween(index > 0 ? &lines_[index - 1] : nullptr, text, &lines_[index]);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index),
                  IniLine::Make(std::move(text), std::move(eol)));
}

void IniDocument::Append(std::string text) {
    if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = eol_;
    std::string eol = LineEndBetween(lines_.empty() ? nullptr : &lines_.back(), text, nullptr);
    lines_.push_back(IniLine::Make(std::move(text), std::move(eol)));
}

}  // namespace nimbra
