/*
 * Checks the two profile readers and the number parser beneath them. ParseLeadingInt turns the
 * start of a text into an int. ReadProfileInt and ReadProfileString look up the NIMBRA section of
 * a parsed IniDocument and fall back to a default. Each case table feeds one TEST_P body, and the
 * name lambdas turn each case's name field into the test's own name.
 */
#include "settings/profile_reads.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

namespace nimbra {
namespace {

// One parser input and the int it must give back.
struct LeadingIntCase {
    const char* text;
    int expected;
};

class LeadingInt : public testing::TestWithParam<LeadingIntCase> {};

TEST_P(LeadingInt, TakesTheDecimalNumberAtTheStart) {
    // The text is printed in quotes on failure, so that cases differing only by leading blanks or
    // an empty text can be told apart.
    EXPECT_EQ(ParseLeadingInt(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// Values beyond int wrap modulo 2^32 rather than saturate, as the platform's conversion does.
INSTANTIATE_TEST_SUITE_P(
    Texts, LeadingInt,
    testing::Values(LeadingIntCase{"400", 400}, LeadingIntCase{"-5", -5}, LeadingIntCase{"12abc", 12},
                    LeadingIntCase{"abc", 0}, LeadingIntCase{"", 0}, LeadingIntCase{" 7", 7},
                    LeadingIntCase{"\t 7", 7}, LeadingIntCase{"+3", 3}, LeadingIntCase{"007", 7},
                    LeadingIntCase{"1A", 1}, LeadingIntCase{"0x1A", 0}, LeadingIntCase{"- 5", 0},
                    LeadingIntCase{"--5", 0}, LeadingIntCase{"+", 0}, LeadingIntCase{"-", 0},
                    LeadingIntCase{"3.9", 3}, LeadingIntCase{"2147483647", INT_MAX},
                    LeadingIntCase{"-2147483648", INT_MIN}, LeadingIntCase{"2147483648", INT_MIN},
                    LeadingIntCase{"4294967296", 0}, LeadingIntCase{"4294967297", 1},
                    LeadingIntCase{"-4294967297", -1}, LeadingIntCase{"99999999999999999999", 1661992959},
                    LeadingIntCase{"1000000000000000000000000000000000000000000000", 0}));

// The name field labels the instantiated test, so it must be unique within the table and contain
// only characters allowed in test names.
struct IntReadCase {
    const char* name;
    const char* text;
    int expected;
};

class ProfileInt : public testing::TestWithParam<IntReadCase> {};

TEST_P(ProfileInt, ReadsTheKeyOrTheDefault) {
    const IntReadCase& c = GetParam();
    // The default -77 is a value no case's file holds, so a result of -77 proves the default was
    // used. A result of 0 means a key was found but held no number.
    EXPECT_EQ(ReadProfileInt(IniDocument::Parse(c.text), "NIMBRA", "ColorRange", -77), c.expected);
}

// A present key whose value is not a number gives 0, not the default. Quotes are stripped before
// parsing, so "12" gives 12. A section whose name differs by one letter counts as missing.
INSTANTIATE_TEST_SUITE_P(Files, ProfileInt,
                         testing::Values(IntReadCase{"Number", "[NIMBRA]\nColorRange=400\n", 400},
                                         IntReadCase{"NotANumber", "[NIMBRA]\nColorRange=wide\n", 0},
                                         IntReadCase{"EmptyValue", "[NIMBRA]\nColorRange=\n", 0},
                                         IntReadCase{"Quoted", "[NIMBRA]\nColorRange=\"12\"\n", 12},
                                         IntReadCase{"MissingKey", "[NIMBRA]\nGuideSize=9\n", -77},
                                         IntReadCase{"MissingSection", "[NIMTRA]\nColorRange=1\n", -77},
                                         IntReadCase{"NoFileText", "", -77}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StringReadCase {
    const char* name;
    const char* text;
    const char* defaultText;
    // Buffer size including the terminating zero, so at most size - 1 characters come back. With
    // "hello", size 6 keeps all five, size 3 gives "he", and sizes 1 and 0 give "".
    std::size_t size;
    const char* expected;
};

class ProfileString : public testing::TestWithParam<StringReadCase> {};

TEST_P(ProfileString, ReadsTheKeyOrTheDefaultCutToTheBuffer) {
    const StringReadCase& c = GetParam();
    EXPECT_EQ(ReadProfileString(IniDocument::Parse(c.text), "NIMBRA", "GraphXmax", c.defaultText, c.size),
              c.expected);
}

// The default is cut to the buffer like a stored value, so "100" with size 3 gives "10". Only the
// default loses its trailing blanks: " 50  " gives " 50", and all blanks give "". Quotes are
// removed only when the same quote opens and closes a value of at least two characters.
INSTANTIATE_TEST_SUITE_P(
    Files, ProfileString,
    testing::Values(StringReadCase{"WholeValue", "[NIMBRA]\nGraphXmax=hello\n", "50", 10, "hello"},
                    StringReadCase{"ValueFillsTheBuffer", "[NIMBRA]\nGraphXmax=hello\n", "50", 6, "hello"},
                    StringReadCase{"ValueCut", "[NIMBRA]\nGraphXmax=hello\n", "50", 3, "he"},
                    StringReadCase{"BufferForTheZeroOnly", "[NIMBRA]\nGraphXmax=hello\n", "50", 1, ""},
                    StringReadCase{"NoBuffer", "[NIMBRA]\nGraphXmax=hello\n", "50", 0, ""},
                    StringReadCase{"EmptyValueIsNotTheDefault", "[NIMBRA]\nGraphXmax=\n", "50", 10, ""},
                    StringReadCase{"DoubleQuotesRemoved", "[NIMBRA]\nGraphXmax=\" a b \"\n", "50", 10,
                                   " a b "},
                    StringReadCase{"SingleQuotesRemoved", "[NIMBRA]\nGraphXmax='x'\n", "50", 10, "x"},
                    StringReadCase{"UnmatchedQuotesKept", "[NIMBRA]\nGraphXmax=\"x'\n", "50", 10, "\"x'"},
                    StringReadCase{"LoneQuoteKept", "[NIMBRA]\nGraphXmax=\"\n", "50", 10, "\""},
                    StringReadCase{"DefaultWhenMissing", "[NIMBRA]\n", "ch07", 256, "ch07"},
                    StringReadCase{"DefaultCut", "", "100", 3, "10"},
                    StringReadCase{"DefaultLosesTrailingSpaces", "", " 50  ", 10, " 50"},
                    StringReadCase{"DefaultOfSpacesOnly", "", "   ", 10, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nimbra
