/*
 * Tests IniDocument, where Parse keeps the text as lines, Find looks up a value, Set replaces or
 * adds a line, and Render writes the lines back. The Find cases fix the lookup rules: section and
 * key names match without regard to case or surrounding blanks, the first duplicate wins, and keys
 * before any header belong to no section. The Set cases require that only the target line changes
 * and that added lines take the file's line ends. The rejection cases require Set to refuse names
 * or values that would not read back and to leave the text alone. The round trip requires Render
 * to reproduce the parsed text exactly.
 */
#include "settings/ini_document.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace nimbra {
namespace {

struct FindCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

class IniDocumentFind : public testing::TestWithParam<FindCase> {};

TEST_P(IniDocumentFind, ReadsTheValueTheProfileFunctionsWouldRead) {
    const FindCase& c = GetParam();
    // An empty optional means the key is absent, which differs from a present key with an empty
    // value.
    EXPECT_EQ(IniDocument::Parse(c.text).Find(c.section, c.key), c.expected);
}

// The lambda at the end names each instantiated test after its case, so a failure shows which
// lookup broke.
INSTANTIATE_TEST_SUITE_P(
    Lookups, IniDocumentFind,
    testing::Values(
        FindCase{"KeyInUpperCase", "[NIMBRA]\nGRAPHDATAMAX=500\n", "NIMBRA", "GraphDataMax", "500"},
        FindCase{"SectionInLowerCase", "[nimbra]\n16Bit=1\n", "NIMBRA", "16bit", "1"},
        FindCase{"BlanksAroundNamesAndValue", "  [ NIMBRA ]  \n \tGraphLimit \t=  100  \n", "NIMBRA",
                 "GraphLimit", "100"},
        FindCase{"CallerNamesTrimmed", "[NIMBRA]\nk=1\n", " NIMBRA ", " k\t", "1"},
        FindCase{"InnerBlanksKept", "[S]\nch07 = left  pad \n", "S", "ch07", "left  pad"},
        FindCase{"ValueHoldingEquals", "[S]\nk=a=b\n", "S", "k", "a=b"},
        FindCase{"EmptyValueIsPresent", "[S]\nk=\n", "S", "k", ""},
        FindCase{"WindowsLineEnds", "[S]\r\nk=7\r\n", "S", "k", "7"},
        FindCase{"OldMacLineEnds", "[S]\rk=7\r", "S", "k", "7"},
        FindCase{"OldMacLineEndsBeforeTheSection", "[A]\ra=1\r[S]\rk=7", "S", "k", "7"},
        FindCase{"LastLineWithoutLineEnd", "[S]\nk=7", "S", "k", "7"},
        FindCase{"ByteOrderMarkBeforeFirstHeader", "\xEF\xBB\xBF[S]\nk=1\n", "S", "k", "1"},
        FindCase{"HeaderWithoutClosingBracket", "[S\nk=1\n", "S", "k", "1"},
        FindCase{"TextAfterClosingBracket", "[S] ; main\nk=1\n", "S", "k", "1"},
        FindCase{"FirstOfDuplicateKeys", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        FindCase{"OnlyTheFirstOfDuplicateSections", "[S]\na=1\n[s]\nb=2\n", "S", "b", std::nullopt},
        FindCase{"KeyOfAnotherSection", "[A]\nk=1\n[B]\nx=2\n", "B", "k", std::nullopt},
        FindCase{"KeysBeforeAnySectionBelongToNone", "k=1\n[S]\n", "S", "k", std::nullopt},
        FindCase{"CommentedOutKey", "[S]\n;k=1\n  ; k=2\n", "S", "k", std::nullopt},
        FindCase{"LineWithoutEquals", "[S]\nk\n", "S", "k", std::nullopt},
        FindCase{"MissingSection", "[S]\nk=1\n", "T", "k", std::nullopt},
        FindCase{"EmptyText", "", "S", "k", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct SetCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

class IniDocumentSet : public testing::TestWithParam<SetCase> {};

TEST_P(IniDocumentSet, ChangesOnlyTheKeysLine) {
    const SetCase& c = GetParam();
    IniDocument document = IniDocument::Parse(c.before);
    ASSERT_TRUE(document.Set(c.section, c.key, c.value));
    EXPECT_EQ(document.Render(), c.after);
    // Parsing the rendered text must yield the same number of lines, so an added line end never
    // merges with a neighbour or splits a line.
    EXPECT_EQ(IniDocument::Parse(document.Render()).Lines().size(), document.Lines().size());
}

// A replaced line keeps the key as the file spells it and the blanks around the value, as the platform
// does: only the value changes, so a hand-edited file stays recognisable.
INSTANTIATE_TEST_SUITE_P(
    Changes, IniDocumentSet,
    testing::Values(
        SetCase{"ReplaceLeavesOtherLinesAlone",
                "; kept\r\n[NIMBRA]\r\n  ColorRange = 400  \r\nnot a key\r\n\r\n[Other]\r\nColorRange=1\r\n",
                "NIMBRA", "colorrange", "500",
                "; kept\r\n[NIMBRA]\r\n  ColorRange = 500  \r\nnot a key\r\n\r\n[Other]\r\nColorRange=1\r\n"},
        SetCase{"ReplaceKeepsTheFilesSpelling", "[NIMBRA]\nGRAPHDATAMAX=500\n", "NIMBRA", "GraphDataMax",
                "600", "[NIMBRA]\nGRAPHDATAMAX=600\n"},
        SetCase{"ReplaceOnlyTheFirstDuplicate", "[S]\nk=1\nk=2\n", "S", "k", "9", "[S]\nk=9\nk=2\n"},
        SetCase{"ReplaceWithEmptyValue", "[S]\nk=old\n", "S", "k", "", "[S]\nk=\n"},
        SetCase{"ValueStoredTrimmed", "[S]\n", "S", "k", "  x y  ", "[S]\nk=x y\n"},
        SetCase{"AddKeyBeforeTheBlankLinesThatEndTheSection", "[A]\na=1\n\n[B]\nb=2\n", "A", "c", "3",
                "[A]\na=1\nc=3\n\n[B]\nb=2\n"},
        SetCase{"AddKeyToEmptySection", "[A]\n[B]\n", "a", "k", "1", "[A]\nk=1\n[B]\n"},
        SetCase{"AddKeyAfterTheCommentsOfTheSection", "[A]\na=1\n; note\n", "A", "b", "2",
                "[A]\na=1\n; note\nb=2\n"},
        SetCase{"AddKeyToLastLineWithoutLineEnd", "[A]\na=1", "A", "b", "2", "[A]\na=1\nb=2\n"},
        SetCase{"KeysBeforeAnySectionAreNotReplaced", "k=1\n[A]\n", "A", "k", "2", "k=1\n[A]\nk=2\n"},
        SetCase{"AddSectionAfterABlankLine", "[NIMBRA]\nButtonColumn=8\n", "NIMTRA", "ButtonRow", "5",
                "[NIMBRA]\nButtonColumn=8\n\n[NIMTRA]\nButtonRow=5\n"},
        SetCase{"AddSectionAfterExistingBlankLine", "[A]\na=1\n\n", "B", "k", "v", "[A]\na=1\n\n[B]\nk=v\n"},
        SetCase{"AddSectionWithTheFilesLineEnds", "[A]\r\na=1\r\n", "B", "k", "v",
                "[A]\r\na=1\r\n\r\n[B]\r\nk=v\r\n"},
        SetCase{"AddKeyWithOldMacLineEnds", "[A]\ra=1\r\r[B]\rb=2\r", "A", "c", "3",
                "[A]\ra=1\rc=3\r\r[B]\rb=2\r"},
        SetCase{"ReplaceInOldMacLines", "[A]\ra=1\rb=2\r", "a", "B", "9", "[A]\ra=1\rb=9\r"},
        // Mixed line ends: a lone CR next to a new line's LF must not read back as one CRLF.
        SetCase{"BlankLineAddedAfterALoneCarriageReturn", "\n;\r", "B", "k", "v", "\n;\r\r\n[B]\nk=v\n"},
        SetCase{"KeyAddedWithCarriageReturnBeforeABlankLine", "[A]\ra=1\n\n[B]\r", "A", "c", "3",
                "[A]\ra=1\nc=3\r\n\n[B]\r"},
        SetCase{"AddSectionToEmptyText", "", " NIMBRA ", " 16Bit ", "1", "[NIMBRA]\n16Bit=1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RejectCase {
    const char* name;
    std::string section;
    std::string key;
    std::string value;
};

class IniDocumentReject : public testing::TestWithParam<RejectCase> {};

TEST_P(IniDocumentReject, RefusesWhatWouldNotReadBackAndChangesNothing) {
    const RejectCase& c = GetParam();
    // The same small text for every case, so a refused Set can be checked by comparing Render with
    // it.
    const std::string text = "[S]\nk=1\n";
    IniDocument document = IniDocument::Parse(text);
    EXPECT_FALSE(document.Set(c.section, c.key, c.value));
    EXPECT_EQ(document.Render(), text);
}

INSTANTIATE_TEST_SUITE_P(Rejections, IniDocumentReject,
                         testing::Values(RejectCase{"EmptyKey", "S", "", "v"},
                                         RejectCase{"BlankKey", "S", " \t", "v"},
                                         RejectCase{"EmptySection", "", "k", "v"},
                                         RejectCase{"KeyHoldingEquals", "S", "a=b", "v"},
                                         RejectCase{"KeyLikeAHeader", "S", "[k", "v"},
                                         RejectCase{"KeyLikeAComment", "S", ";k", "v"},
                                         RejectCase{"KeyOverTwoLines", "S", "k\nx", "v"},
                                         RejectCase{"SectionOverTwoLines", "S\nT", "k", "v"},
                                         RejectCase{"SectionHoldingCarriageReturn", "S\rT", "k", "v"},
                                         RejectCase{"ValueOverTwoLines", "S", "k", "1\nk2=2"},
                                         RejectCase{"ValueHoldingCarriageReturn", "S", "k", "1\r2"}),
                         [](const auto& info) { return std::string(info.param.name); });

class IniDocumentRoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(IniDocumentRoundTrip, RendersTheTextItWasParsedFrom) {
    EXPECT_EQ(IniDocument::Parse(GetParam()).Render(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, IniDocumentRoundTrip,
                         testing::Values("", "\n", "\n\n", "[S]\nk=1", "[S]\r\nk=1\r\n", "a\rb\r\r\n\r",
                                         "\xEF\xBB\xBF", "\xEF\xBB\xBF[S]\nk = v \t\n",
                                         std::string("[S]\nk=\0v\n\0", 10), "mixed\r\nends\nhere\r\n"));

}  // namespace
}  // namespace nimbra
