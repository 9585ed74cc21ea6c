/*
 * Runs ChannelUpdater on its own thread against shared acquisition state, a published declared
 * length and a settings file, and checks what its passes hand back. Tests write cells and a length
 * with Frame, start the updater, then wait on its pass counter before taking bars or reading graph
 * feeds and raw files. Settings are re-read while it runs, so changing "16Bit" between passes
 * changes how cells pair. Each test stops the updater before the fixture's state is destroyed.
 */
#include "views/channel/channel_updater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings_location.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace nimbra {
namespace {

using testing::TempFolder;
using testing::WaitUntil;

class ChannelUpdaterTest : public ::testing::Test {
  protected:
    // The state starts from its initial values, so cells the tests leave alone read the same each
    // run.
    ChannelUpdaterTest() { state.SetInitialValues(); }

    // The three inputs the updater reads on each pass, all owned by the fixture.
    ChannelSources Sources() { return {state, declaredLength, settings}; }
    // Cells as a frame of that payload length leaves them.
    void Frame(std::vector<std::int32_t> cells, std::int32_t length) {
        // Copies the given cells over the start of the raw array; the cells after them keep their
        // values.
        state.Modify(
            [&](AcquisitionData& data) { std::copy(cells.begin(), cells.end(), data.rawArray.begin()); });
        // The length is published after the cells, so a pass that sees the new length also sees
        // the new cells.
        declaredLength.Publish(length);
    }
    // The bars that changed, once passes that began after this call have ended.
    std::array<BarUpdate, kChannelCount> NextBars(ChannelUpdater& updater) {
        std::array<BarUpdate, kChannelCount> bars;
        const std::uint64_t passes = updater.Passes();
        // A pass running at the call may have read the old cells. Waiting for two more completions
        // makes sure one whole pass started after the call.
        EXPECT_TRUE(WaitUntil([&] { return updater.Passes() > passes + 1; }));
        EXPECT_TRUE(updater.TakeBars(bars));
        return bars;
    }

    TempFolder folder;
    // A settings file in a fresh temporary folder, so no key is set unless a test writes it.
    SettingsFile settings{folder / "nimbra.ini"};
    AcquisitionState state;
    SharedDeclaredLength declaredLength;
};

// 16-bit: channel 0 is 0x01 × 256 + 0x2C = 300, shown under its new name. Channel 1 is 0xFF × 256
// + 0xD8 = 65496. A length of 2 stops the pass after channel 1.
TEST_F(ChannelUpdaterTest, PassesShowTheNewestCellsWithNamesUpToTheDeclaredLength) {
    settings.WriteInt(kNimbraSection, "16Bit", 1);
    ChannelUpdater updater(Sources());
    updater.SetName(0, "Left");
    Frame({0x01, 0x2C, 0xFF, 0xD8, 0, 7}, 2);
    updater.Start();
    std::array<BarUpdate, kChannelCount> bars = NextBars(updater);
    EXPECT_EQ(bars[0].text, "Left : 300");
    EXPECT_EQ(bars[1].text, "ch01 : 65496");
    EXPECT_FALSE(bars[2].refreshed) << "the declared length cut the pass after cell 2";

    // Switching to 8-bit while running: cell 1 alone is channel 1 and reads −40, filled to 40 in
    // the non-positive colour.
    settings.WriteInt(kNimbraSection, "16Bit", 0);
    Frame({5, -40, 7}, 60);
    bars = NextBars(updater);
    EXPECT_EQ(bars[1].text, "ch01 : -40");
    EXPECT_EQ(bars[1].position, 40);
    EXPECT_EQ(bars[1].colour, kNonPositiveBar);
    EXPECT_EQ(bars[2].text, "ch02 : 7");
    updater.Stop();
}

// A fresh machine has no "16Bit" key; the main window then shows its box unchecked, and the cells are
// read as the 8-bit values that box stands for.
TEST_F(ChannelUpdaterTest, WithoutASixteenBitKeyEachCellIsAChannel) {
    // Cells 1 and 3 read alone: 0x2C is 44 and 0xD8 is 216.
    ChannelUpdater updater(Sources());
    Frame({0x01, 0x2C, 0xFF, 0xD8}, 64);
    updater.Start();
    const std::array<BarUpdate, kChannelCount> bars = NextBars(updater);
    updater.Stop();
    EXPECT_EQ(bars[0].text, "ch00 : 1");
    EXPECT_EQ(bars[1].text, "ch01 : 44");
    EXPECT_EQ(bars[3].text, "ch03 : 216");
}

TEST_F(ChannelUpdaterTest, BarsAreTakenOnceUntilAnotherPassRefreshesThem) {
    ChannelUpdater updater(Sources());
    Frame({0, 9}, 64);
    updater.Start();
    std::array<BarUpdate, kChannelCount> bars = NextBars(updater);
    updater.Stop();
    EXPECT_TRUE(bars[0].refreshed);
    // A pass may have ended between the take and the stop; none comes after the stop.
    updater.TakeBars(bars);
    EXPECT_FALSE(updater.TakeBars(bars));
    // A start and stop with no new frame: after one drain, nothing more is left to take.
    updater.Start();
    updater.Stop();
    updater.TakeBars(bars);
    EXPECT_FALSE(updater.TakeBars(bars));
}

// The window is prompted, and given bars, only by passes that change what it shows: unchanged cells
// leave it alone, a new value, a rename or a graph's new point prompt it again.
TEST_F(ChannelUpdaterTest, OnlyPassesThatChangeWhatTheWindowShowsPromptIt) {
    settings.WriteInt(kNimbraSection, "16Bit", 1);
    std::atomic<int> barPrompts{0};
    std::atomic<int> graphPrompts{0};
    // The callback runs on the updater's thread, so the counters are atomics. Graphs news counts
    // apart from all other news.
    ChannelUpdater updater(Sources(), [&](ChannelUpdater::News news) {
        ++(news == ChannelUpdater::News::Graphs ? graphPrompts : barPrompts);
    });
    const auto prompts = [&] { return barPrompts.load() + graphPrompts.load(); };
    Frame({0, 7}, 64);
    updater.Start();
    std::array<BarUpdate, kChannelCount> bars = NextBars(updater);
    EXPECT_EQ(bars[0].text, "ch00 : 7");
    // Waits for at least three more passes, then holds only if none of them prompted and none left
    // bars to take.
    const auto quiet = [&] {
        const int seen = prompts();
        const std::uint64_t passes = updater.Passes();
        EXPECT_TRUE(WaitUntil([&] { return updater.Passes() > passes + 3; }));
        return prompts() == seen && !updater.TakeBars(bars);
    };
    EXPECT_TRUE(quiet()) << "unchanged cells";

    const int barPromptsBefore = barPrompts.load();
    // Channel 0 changes from 7 to 8; channel 1, cells 2 and 3, still reads 0 and is left
    // unrefreshed.
    Frame({0, 8}, 64);
    bars = NextBars(updater);
    EXPECT_TRUE(WaitUntil([&] { return barPrompts.load() > barPromptsBefore; }))
        << "a new value is news of the bars";
    EXPECT_EQ(bars[0].text, "ch00 : 8");
    EXPECT_FALSE(bars[1].refreshed) << "channel 1 reads as before";

    // Renaming to the key itself still counts as a change, and the pass refreshes bar 1 with its
    // value 0.
    updater.SetName(1, "ch01");
    bars = NextBars(updater);
    EXPECT_EQ(bars[1].text, "ch01 : 0") << "a rename shows the name alone until a pass gives the value back";
    EXPECT_TRUE(quiet());

    // A feed keeping 10 points. Once it holds 10 copies of the same value, later passes are
    // expected to prompt nothing.
    auto feed = std::make_shared<GraphFeed>(std::make_shared<MLineChartData>());
    feed->SetXMax(10);
    updater.SetGraph(0, feed);
    const int before = graphPrompts.load();
    EXPECT_TRUE(WaitUntil([&] { return graphPrompts.load() > before; })) << "a graph's new points";
    ASSERT_TRUE(WaitUntil([&] { return feed->Series().Count() == 10; }));
    EXPECT_TRUE(quiet()) << "a full graph of one value that takes it again";
    updater.Stop();
}

TEST_F(ChannelUpdaterTest, GraphsGetEachPlainValueAndNothingOnceRemoved) {
    settings.WriteInt(kNimbraSection, "16Bit", 1);
    ChannelUpdater updater(Sources());
    auto kept = std::make_shared<GraphFeed>(std::make_shared<MLineChartData>());
    auto removed = std::make_shared<GraphFeed>(std::make_shared<MLineChartData>());
    updater.SetGraph(1, kept);
    updater.SetGraph(20, removed);
    updater.SetDelta(true);
    // 16-bit cells give channel 1 = 0x02 × 256 + 0 = 512. Channel 20 is a delta bar while delta is
    // on, so its feed stays empty.
    Frame({0, 0, 0x02, 0x00}, 64);
    updater.Start();
    ASSERT_TRUE(WaitUntil([&] { return kept->Series().Count() > 3; }));
    EXPECT_EQ(kept->Series().At(0).value, 512.0f);
    EXPECT_EQ(removed->Series().Count(), 0) << "delta values are not plotted";

    // With delta off, channel 20 is a plain value and its feed starts to fill.
    updater.SetDelta(false);
    ASSERT_TRUE(WaitUntil([&] { return removed->Series().Count() > 0; }));
    // Once the graph is removed, three more passes add nothing to the old feed.
    updater.SetGraph(20, nullptr);
    const int count = removed->Series().Count();
    const std::uint64_t passes = updater.Passes();
    ASSERT_TRUE(WaitUntil([&] { return updater.Passes() > passes + 3; }));
    EXPECT_EQ(removed->Series().Count(), count);
    updater.Stop();
}

// The window opens and closes the raw file while the passes write rows: every line of every file is
// the header or a whole row.
TEST_F(ChannelUpdaterTest, RawRowsAreWholeWhileTheFileOpensAndCloses) {
    // 16-bit cells give channels 1, 2 and 3 with the values 1, 2 and 3; the others read 0.
    settings.WriteInt(kNimbraSection, "16Bit", 1);
    ChannelUpdater updater(Sources());
    Frame({0, 1, 0, 2, 0, 3}, 64);
    updater.Start();
    const std::string header = RawCsvHeader();
    for (int round = 0; round < 10; ++round) {
        const std::filesystem::path path = folder / ("raw" + std::to_string(round) + ".csv");
        std::string error;
        // Each round opens a new file while passes keep running, then closes it through RawFile.
        ASSERT_TRUE(updater.OpenRawFile(path, error)) << error;
        const std::uint64_t passes = updater.Passes();
        ASSERT_TRUE(WaitUntil([&] { return updater.Passes() > passes + 2; }));
        ASSERT_TRUE(updater.RawFile().Close(error)) << error;

        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        const std::string content = text.str();
        // The header must open the file, with rows counted from its end.
        ASSERT_EQ(content.rfind(header, 0), 0u);
        std::size_t at = header.size();
        int rows = 0;
        while (at < content.size()) {
            const std::size_t end = content.find("\r\n", at);
            ASSERT_NE(end, std::string::npos) << "a row cut in half";
            const std::string line = content.substr(at, end - at);
            EXPECT_EQ(line.rfind("1,2,3,0,0,", 0), 0u) << line;
            // 32 commas: each of the 32 values is followed by one, the last one included.
            EXPECT_EQ(std::count(line.begin(), line.end(), ','), 32) << line;
            at = end + 2;
            ++rows;
        }
        // Waiting for more than two passes after the open leaves at least two whole rows.
        EXPECT_GE(rows, 2);
    }
    updater.Stop();
}

// Passes that change nothing go idle; but a pass with a row to write or a graph still filling is never
// idle, since the passes it would skip each leave a row or a point.
TEST_F(ChannelUpdaterTest, OnlyPassesWithNothingToLeaveGoIdle) {
    settings.WriteInt(kNimbraSection, "16Bit", 1);
    ChannelUpdater updater(Sources());
    Frame({0, 7}, 64);
    updater.Start();
    EXPECT_EQ(NextBars(updater)[0].text, "ch00 : 7");
    // Once the cells stay the same, a pass sleeps, and the IdleSleeps counter rises.
    ASSERT_TRUE(WaitUntil([&] { return updater.IdleSleeps() >= 1; })) << "unchanged cells";
    Frame({0, 8}, 64);
    EXPECT_EQ(NextBars(updater)[0].text, "ch00 : 8") << "a new frame ends the sleep";

    auto feed = std::make_shared<GraphFeed>(std::make_shared<MLineChartData>());
    feed->SetXMax(40);
    std::uint64_t sleeps = updater.IdleSleeps();
    updater.SetGraph(0, feed);
    ASSERT_TRUE(WaitUntil([&] { return feed->Series().Count() == 40; }));
    // The pass that SetGraph's call overtook may have gone idle, and been woken by it.
    EXPECT_LE(updater.IdleSleeps(), sleeps + 1) << "a graph that is still filling";

    const std::filesystem::path path = folder / "raw.csv";
    std::string error;
    // The open raw file keeps passes awake as well, so one row is written for each pass made while
    // it is open.
    sleeps = updater.IdleSleeps();
    const std::uint64_t passesBefore = updater.Passes();
    ASSERT_TRUE(updater.OpenRawFile(path, error)) << error;
    const std::uint64_t passesOpen = updater.Passes();
    ASSERT_TRUE(WaitUntil([&] { return updater.Passes() > passesOpen + 20; }));
    ASSERT_TRUE(updater.RawFile().Close(error)) << error;
    const std::uint64_t passesAfter = updater.Passes();
    updater.Stop();
    EXPECT_LE(updater.IdleSleeps(), sleeps + 1) << "the raw file open";

    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string content = text.str();
    // Newline count less one for the header gives the number of rows.
    const auto rows = static_cast<std::uint64_t>(std::count(content.begin(), content.end(), '\n')) - 1;
    // The lower bound allows one pass cut off by the close. The upper bound allows passes already
    // running at the open, plus one more.
    EXPECT_GE(rows, passesAfter - passesOpen - 1) << "a row per pass";
    EXPECT_LE(rows, passesAfter - passesBefore + 1) << "a row per pass";
}

}  // namespace
}  // namespace nimbra
