/*
 * Tests ConsoleTextBuffer, which gathers writes and colour changes and hands them over through
 * Take as segments of text, each tagged with its attributes. Each case is a list of Step values
 * that Perform replays in order. The parameterised cases cover line endings, merging of equal
 * colours, the background keep mask, and the line and byte bounds with their "… n lines dropped …"
 * marker. A threaded test checks that lines stay whole and in order while another thread keeps
 * taking.
 */
#include "diag/console_text_buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "diag/console_log.h"

namespace nimbra::diag {
namespace {

// The attributes text carries before any colour change in these cases.
constexpr int kGrey = kConsoleDefaultAttributes;

// One call on the buffer: a colour change when foreground is set, a write otherwise.
struct Step {
    std::string text;
    // -1 marks a write. Any value of zero or more is a colour change, so Colour(0) is still a
    // colour step.
    int foreground = -1;
    // Passed to ApplyColour only for colour steps.
    int keepMask = kConsoleKeepBackground;
};

// Leaves foreground at -1, so Perform appends the text.
Step Write(std::string text) {
    return {std::move(text)};
}

// The keep mask defaults to keeping the background, the same as the threaded test uses.
Step Colour(int foreground, int keepMask = kConsoleKeepBackground) {
    return {{}, foreground, keepMask};
}

void Perform(ConsoleTextBuffer& buffer, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (step.foreground >= 0) {
            buffer.ApplyColour(step.foreground, step.keepMask);
        } else {
            buffer.Append(step.text);
        }
    }
}

// Drops the attributes and joins the text, for the tests that only look at what was kept.
std::string JoinedText(const std::vector<ConsoleSegment>& segments) {
    std::string text;
    for (const ConsoleSegment& segment : segments) text += segment.text;
    return text;
}

struct TextCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<ConsoleSegment> expected;
};

class ConsoleTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ConsoleTextTest, HandsOverTheTextInTheColoursCurrentWhenItWasWritten) {
    ConsoleTextBuffer buffer;
    Perform(buffer, GetParam().steps);
    // The first Take returns everything gathered so far.
    EXPECT_EQ(buffer.Take(), GetParam().expected);
    // Take empties the buffer, so a second Take straight after returns nothing.
    EXPECT_TRUE(buffer.Take().empty());
}

// The carriage-return cases show "\r\n" becoming "\n" even when split across writes, and a lone
// '\r' leaving no empty grey segment. For the keep mask, Colour(0x1E, 0) sets the whole attributes
// to 0x1E. White with the background kept then gives 0x1F, while yellow with mask 0 gives 0x0E. A
// colour change followed only by an empty write hands over no segment.
INSTANTIATE_TEST_SUITE_P(
    Writes, ConsoleTextTest,
    ::testing::Values(
        TextCase{"TextWithoutLineEndingContinuesTheLine",
                 {Write("frame "), Write("12\n"), Write("next")},
                 {{kGrey, "frame 12\nnext"}}},
        TextCase{"CarriageReturnLineFeedIsOneLineBreak", {Write("a\r\nb\r\n")}, {{kGrey, "a\nb\n"}}},
        TextCase{"CarriageReturnLineFeedSplitBetweenWrites", {Write("a\r"), Write("\nb")}, {{kGrey, "a\nb"}}},
        TextCase{"ALoneCarriageReturnLeavesNoEmptySegment",
                 {Write("\r"), Colour(kConsoleYellow), Write("y")},
                 {{0x0E, "y"}}},
        TextCase{"YellowThenWhite",
                 {Colour(kConsoleYellow), Write("waiting "), Colour(kConsoleWhite), Write("done\n")},
                 {{0x0E, "waiting "}, {0x0F, "done\n"}}},
        TextCase{
            "TheKeptBackgroundStays", {Colour(0x1E, 0), Colour(kConsoleWhite), Write("x")}, {{0x1F, "x"}}},
        TextCase{"AnEmptyKeepMaskReplacesTheBackground",
                 {Colour(0x1E, 0), Colour(kConsoleYellow, 0), Write("x")},
                 {{0x0E, "x"}}},
        TextCase{"TheSameColourAgainJoinsTheText",
                 {Colour(kConsoleYellow), Write("a\n"), Colour(kConsoleYellow), Write("b")},
                 {{0x0E, "a\nb"}}},
        TextCase{"ColoursBackAndForthKeepTheirRuns",
                 {Write("a"), Colour(kConsoleYellow), Write("b\n"), Colour(kGrey), Write("c")},
                 {{kGrey, "a"}, {0x0E, "b\n"}, {kGrey, "c"}}},
        TextCase{"AColourAloneHandsOverNothing", {Colour(kConsoleYellow), Write("")}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BoundCase {
    const char* name;
    // The most finished lines kept, together with maxBytes below; going past either drops the
    // oldest text.
    std::size_t maxLines;
    std::size_t maxBytes;
    // Appended and taken before the writes, so a case can start in the middle of an unfinished
    // line.
    std::string shownBefore;
    std::vector<std::string> writes;
    std::string expected;
};

class ConsoleTextBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(ConsoleTextBoundTest, KeepsTheNewestTextAndSaysHowManyLinesWereDropped) {
    const BoundCase& bound = GetParam();
    ConsoleTextBuffer buffer(bound.maxLines, bound.maxBytes);
    buffer.Append(bound.shownBefore);
    buffer.Take();
    // Only these writes count against the bounds.
    for (const std::string& text : bound.writes) buffer.Append(text);
    EXPECT_EQ(JoinedText(buffer.Take()), bound.expected);
}

// With three lines allowed, writing "1\n" to "4\n" drops "1\n" and puts the marker in front. With
// six bytes, "abc\n" plus "def\n" is eight bytes, so the whole first line goes. With four bytes,
// "abcdefgh" keeps "efgh" and counts the cut line once. In the last case the three-byte UTF-8
// character plus "ab" is five bytes, so only "ab" is kept. When "prompt " was shown earlier
// without a line end, the marker starts with '\n'.
INSTANTIATE_TEST_SUITE_P(
    Bounds, ConsoleTextBoundTest,
    ::testing::Values(
        BoundCase{"WithinTheBound", 3, 100, "", {"1\n", "2\n", "3\n"}, "1\n2\n3\n"},
        BoundCase{"OneLineTooMany",
                  3,
                  100,
                  "",
                  {"1\n", "2\n", "3\n", "4\n"},
                  "\u2026 1 line dropped \u2026\n2\n3\n4\n"},
        BoundCase{"SeveralLinesInOneWrite",
                  3,
                  100,
                  "",
                  {"1\n2\n3\n4\n5\n"},
                  "\u2026 2 lines dropped \u2026\n3\n4\n5\n"},
        BoundCase{"AnUnfinishedLineIsNotCountedYet", 2, 100, "", {"1\n", "2\n", "part"}, "1\n2\npart"},
        BoundCase{"TheMarkerStartsItsOwnLineAfterAnUnfinishedLine",
                  2,
                  100,
                  "prompt ",
                  {"a\n", "b\n", "c\n"},
                  "\n\u2026 1 line dropped \u2026\nb\nc\n"},
        BoundCase{"TooManyBytesDropWholeLines",
                  100,
                  6,
                  "",
                  {"abc\n", "def\n"},
                  "\u2026 1 line dropped \u2026\ndef\n"},
        BoundCase{"ALongUnfinishedLineLosesItsStart",
                  100,
                  4,
                  "",
                  {"abcdefgh"},
                  "\u2026 1 line dropped \u2026\nefgh"},
        BoundCase{"ALineCutSeveralTimesCountsOnce",
                  100,
                  4,
                  "",
                  {"abcdef", "gh", "ij\n", "k"},
                  "\u2026 1 line dropped \u2026\nk"},
        BoundCase{"ACutNeverSplitsACharacter", 100, 4, "", {"\uD655ab"}, "\u2026 1 line dropped \u2026\nab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleTextBufferTest, TheDroppedCountStartsAgainAfterEachHandOver) {
    // One line allowed, so every second finished line in a single hand-over drops the first.
    ConsoleTextBuffer buffer(1, 100);
    buffer.Append("a\nb\n");
    EXPECT_EQ(JoinedText(buffer.Take()), "\u2026 1 line dropped \u2026\nb\n");
    buffer.Append("c\nd\n");
    // The count is back at 1 after the previous Take, not 2.
    EXPECT_EQ(JoinedText(buffer.Take()), "\u2026 1 line dropped \u2026\nd\n");
}

TEST(ConsoleTextBufferTest, LinesFromManyThreadsArriveWholeAndInOrderWhileBeingTaken) {
    constexpr int kWriters = 4;
    constexpr int kLinesPerWriter = 2000;
    ConsoleTextBuffer buffer;
    // The taker keeps taking until this reaches zero.
    std::atomic<int> writersRunning = kWriters;
    std::string received;
    std::thread taker([&] {
        while (writersRunning.load() > 0) received += JoinedText(buffer.Take());
        received += JoinedText(buffer.Take());
    });
    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        writers.emplace_back([&, writer] {
            for (int line = 0; line < kLinesPerWriter; ++line) {
                // The colour changes before every line, so the runs of colour must never split a
                // line between threads.
                buffer.ApplyColour(line % 2 == 0 ? kConsoleYellow : kConsoleWhite, kConsoleKeepBackground);
                buffer.Append("writer " + std::to_string(writer) + " line " + std::to_string(line) + "\n");
            }
            --writersRunning;
        });
    }
    for (std::thread& writer : writers) writer.join();
    taker.join();

    // The next expected line number for each writer, so each writer's lines must arrive in order
    // with none missing.
    std::array<int, kWriters> nextLine{};
    std::istringstream lines(received);
    std::string text;
    int writer = 0;
    int line = 0;
    while (std::getline(lines, text)) {
        // Both numbers must parse, otherwise the line was torn or merged.
        ASSERT_EQ(std::sscanf(text.c_str(), "writer %d line %d", &writer, &line), 2) << text;
        ASSERT_TRUE(writer >= 0 && writer < kWriters) << text;
        // Exact text equality also catches extra or cut characters.
        ASSERT_EQ(text, "writer " + std::to_string(writer) + " line " + std::to_string(nextLine[writer]));
        ++nextLine[writer];
    }
    // Each writer's 2000 lines must all have arrived.
    for (int count : nextLine) EXPECT_EQ(count, kLinesPerWriter);
}

}  // namespace
}  // namespace nimbra::diag
