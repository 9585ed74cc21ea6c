// Parses any text as a settings file, changes it the way the program does and checks that what is
// rendered reads back exactly as the changed document does.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ascii_text.h"
#include "settings/ini_document.h"
#include "settings/profile_reads.h"

namespace {

using nimbra::IniDocument;
using nimbra::IniLine;

// Prints which rule broke and aborts, so the fuzzer records a crash for the input.
void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

struct Probe {
    std::string section;
    std::string key;
};

// The keys the text holds (bounded, so that long inputs stay fast) and a few it does not.
std::vector<Probe> ProbesOf(const IniDocument& document) {
    constexpr std::size_t kMaxProbes = 64;
    // Always probed: two keys the text may lack, and the key the second change adds.
    std::vector<Probe> probes = {{"NIMBRA", "16Bit"}, {"NIMTRA", "ButtonRow"}, {"NIMBRA", "fuzzAdded"}};
    // Points at the name of the latest section line; entries before any section have none and are
    // not probed.
    const std::string* section = nullptr;
    for (const IniLine& line : document.Lines()) {
        if (probes.size() == kMaxProbes) break;
        if (line.kind == IniLine::Kind::kSection) section = &line.name;
        if (line.kind == IniLine::Kind::kEntry && section) probes.push_back({*section, line.name});
    }
    return probes;
}

// Keys match after blank trimming and ASCII case folding, so a change and a probe that spell one
// key differently still meet.
bool SameKey(const Probe& a, const Probe& b) {
    using nimbra::EqualsIgnoringAsciiCase;
    using nimbra::TrimIniBlanks;
    return EqualsIgnoringAsciiCase(TrimIniBlanks(a.section), TrimIniBlanks(b.section)) &&
           EqualsIgnoringAsciiCase(TrimIniBlanks(a.key), TrimIniBlanks(b.key));
}

void RequireSameReads(const IniDocument& a, const IniDocument& b, const Probe& probe) {
    Require(a.Find(probe.section, probe.key) == b.Find(probe.section, probe.key), "same value");
    Require(nimbra::ReadProfileInt(a, probe.section, probe.key, -1) ==
                nimbra::ReadProfileInt(b, probe.section, probe.key, -1),
            "same integer");
    Require(nimbra::ReadProfileString(a, probe.section, probe.key, "default", 10) ==
                nimbra::ReadProfileString(b, probe.section, probe.key, "default", 10),
            "same text");
}

void RequireSameLines(const IniDocument& a, const IniDocument& b) {
    Require(a.Lines().size() == b.Lines().size(), "same line count");
    for (std::size_t i = 0; i < a.Lines().size(); ++i) {
        const IniLine& x = a.Lines()[i];
        const IniLine& y = b.Lines()[i];
        // Lines are compared by meaning (kind, name and value), not by their raw text.
        Require(x.kind == y.kind && x.name == y.name && x.Value() == y.Value(), "same line meaning");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const IniDocument original = IniDocument::Parse(text);
    Require(original.Render() == text, "unchanged text renders byte for byte");

    std::vector<Probe> probes = ProbesOf(original);
    // For text of 20 bytes, head is bytes 0 to 7, next is bytes 8 to 15 and tail is bytes 8 to 19;
    // shorter text gives shorter or empty pieces, since substr clamps its count.
    const std::string_view head = text.substr(0, 8);
    const std::string_view tail = text.substr(size > 12 ? size - 12 : 0);
    const std::string_view next = text.substr(head.size(), 8);
    struct Change {
        Probe probe;
        std::string value;
    };
    // A replace of the text's first key, an add of a key or a section, and names made of raw input.
    std::vector<Change> changes = {{probes.size() > 3 ? probes[3] : probes[0], std::string(tail)},
                                   {{"NIMBRA", "fuzzAdded"}, "42"},
                                   {{std::string(head), std::string(next)}, "v"}};
    // The raw-input key is probed too, so its reads are checked even when the set is refused.
    probes.push_back(changes.back().probe);

    IniDocument changed = original;
    std::vector<Change> applied;
    for (const Change& change : changes) {
        const std::string before = changed.Render();
        // Set may refuse a change; a refused one must leave the rendering byte for byte as it was.
        if (changed.Set(change.probe.section, change.probe.key, change.value)) {
            applied.push_back(change);
        } else {
            Require(changed.Render() == before, "a refused change changes nothing");
        }
    }

    // The changed document is rendered and parsed again; both must agree line by line and on every
    // probe's reads.
    const IniDocument reparsed = IniDocument::Parse(changed.Render());
    RequireSameLines(changed, reparsed);
    for (const Probe& probe : probes) {
        RequireSameReads(changed, reparsed, probe);
        std::optional<std::string> expected;
        for (const Change& change : applied) {
            // The last applied change to a matching key gives the expected value, with blanks
            // trimmed.
            if (SameKey(change.probe, probe)) expected = std::string(nimbra::TrimIniBlanks(change.value));
        }
        const auto found = reparsed.Find(probe.section, probe.key);
        if (expected) {
            Require(found == *expected, "a written value reads back");
        } else {
            // A key that no applied change touched must read as it did in the original text.
            Require(found == original.Find(probe.section, probe.key), "other keys keep their values");
        }
    }
    return 0;
}
