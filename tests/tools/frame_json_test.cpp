// Frames written as NDJSON lines and read back with the JSON library, as another program reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "link/record_encoder.h"
#include "tools/frame_json.h"
#include "tools/noise/frame_content_decoder.h"

namespace {

// Every allocation of the process is counted, so that a test can tell that writing allocates nothing.
std::size_t allocations = 0;

}  // namespace

// The replacements below pair with each other; GCC sees only the standard library's side of a pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace nimbra {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::json;

// Decodes each payload as a frame of a recording and gives the lines written, parsed.
class Lines {
  public:
    explicit Lines(FrameJsonWriter::Link link = FrameJsonWriter::Link::Without) : writer_(link) {}

    // Writes the frame's line, when it makes one; the text written so far.
    void Add(const Bytes& payload, std::optional<std::uint64_t> microseconds = std::nullopt,
             const LinkCounts* link = nullptr) {
        if (const noise::SourceFrame* frame = decoder_.Decode(payload))
            text_ += writer_.Line(*frame, microseconds, link);
    }
    std::vector<Json> Parsed() const {
        std::vector<Json> lines;
        std::size_t start = 0;
        for (std::size_t end = text_.find('\n'); end != std::string::npos; end = text_.find('\n', start)) {
            lines.push_back(Json::parse(text_.substr(start, end - start)));
            start = end + 1;
        }
        EXPECT_EQ(start, text_.size()) << "the last line ends in a newline";
        return lines;
    }
    FrameJsonWriter& Writer() { return writer_; }
    noise::FrameContentDecoder& Decoder() { return decoder_; }

  private:
    noise::FrameContentDecoder decoder_;
    FrameJsonWriter writer_;
    std::string text_;
};

Json Point(int id, int x, int y, int z) {
    return {{"id", id}, {"x", x}, {"y", y}, {"z", z}};
}

TEST(FrameJsonTest, EachFrameWithSamplesOrTouchesIsOneLineOfItsValues) {
    Lines lines;
    // A 3 × 2 window at column 1, row 2 of a 5 × 4 array of 16-bit samples, with a 3D touch report.
    lines.Add(RecordEncoder()
                  .Geometry(2, 5, 4, 1, 2, 3, 2)
                  .RawArrayBlock(std::vector<std::int32_t>{1, -2, 32767, -32768, 0, 65}, 2)
                  .TouchReport(std::vector<TouchPoint>{{10, 20, 30}, {400, 500, 600}}, true)
                  .Take(),
              0);
    lines.Add(RecordEncoder().Message("carries neither").Take(), 10);
    lines.Add(RecordEncoder().TouchReport(std::vector<TouchPoint>{{7, 8, 0}}, false).Take(), 20);
    lines.Add(Bytes{}, 30);
    // 8-bit samples of the whole 2 × 1 array, and a report of no points.
    lines.Add(RecordEncoder()
                  .Geometry(1, 2, 1)
                  .RawArrayBlock(std::vector<std::int32_t>{-1, 127}, 1)
                  .TouchReport({}, false)
                  .Take(),
              1'000'000'000'123);

    const std::vector<Json> parsed = lines.Parsed();
    ASSERT_EQ(parsed.size(), 3u);
    const Json first = {{"seq", 1},
                        {"time_us", 0},
                        {"sample_width", 2},
                        {"columns", 5},
                        {"rows", 4},
                        {"column_offset", 1},
                        {"row_offset", 2},
                        {"window_columns", 3},
                        {"window_rows", 2},
                        {"cells", {{1, -2, 32767}, {-32768, 0, 65}}},
                        {"touches", {Point(0, 10, 20, 30), Point(1, 400, 500, 600)}}};
    EXPECT_EQ(parsed[0], first);
    Json touchOnly = {{"seq", 3}, {"time_us", 20}, {"cells", nullptr}, {"touches", {Point(0, 7, 8, 0)}}};
    for (const char* key :
         {"sample_width", "columns", "rows", "column_offset", "row_offset", "window_columns", "window_rows"})
        touchOnly[key] = nullptr;
    EXPECT_EQ(parsed[1], touchOnly);
    const Json last = {
        {"seq", 5},         {"time_us", 1'000'000'000'123}, {"sample_width", 1},       {"columns", 2},
        {"rows", 1},        {"column_offset", 0},           {"row_offset", 0},         {"window_columns", 2},
        {"window_rows", 1}, {"cells", {{-1, 127}}},         {"touches", Json::array()}};
    EXPECT_EQ(parsed[2], last);
}

TEST(FrameJsonTest, KeysComeInTheDocumentedOrderWithTheLinkCountsLast) {
    Lines lines(FrameJsonWriter::Link::With);
    const LinkCounts counts{.frames = 7, .bytes = 9000, .badFrames = 1, .droppedFrames = 2, .lostBytes = 3};
    lines.Add(RecordEncoder().Geometry(2, 1, 1).RawArrayBlock(std::vector<std::int32_t>{5}, 2).Take(),
              std::nullopt, &counts);
    const std::string expected =
        R"({"seq":1,"time_us":null,"sample_width":2,"columns":1,"rows":1,"column_offset":0,"row_offset":0,)"
        R"("window_columns":1,"window_rows":1,"cells":[[5]],"touches":null,)"
        R"("link":{"frames":7,"bytes":9000,"bad_frames":1,"dropped_frames":2,"lost_bytes":3}})"
        "\n";
    noise::FrameContentDecoder decoder;
    FrameJsonWriter writer(FrameJsonWriter::Link::With);
    const noise::SourceFrame* frame = decoder.Decode(
        RecordEncoder().Geometry(2, 1, 1).RawArrayBlock(std::vector<std::int32_t>{5}, 2).Take());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(writer.Line(*frame, std::nullopt, &counts), expected);
}

TEST(FrameJsonTest, FramesNeverSeenKeepTheirNumbers) {
    Lines lines;
    const Bytes frame = RecordEncoder().TouchReport(std::vector<TouchPoint>{{1, 2, 3}}, true).Take();
    lines.Add(frame);
    lines.Decoder().CountUnseen(5);
    lines.Add(frame);
    const std::vector<Json> parsed = lines.Parsed();
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0]["seq"], 1);
    EXPECT_EQ(parsed[1]["seq"], 7);
}

// Frames of one geometry whose touch points come and go, between frames without samples: after the
// first round, a writer that kept frames, lines or document parts would grow.
TEST(FrameJsonTest, WritingAllocatesNothingOnceTheGeometryAndTouchCountsWereSeen) {
    std::vector<Bytes> round;
    for (int points = 0; points <= kMaxTouchPoints; ++points) {
        std::vector<std::int32_t> cells(32 * 18);
        for (std::size_t n = 0; n < cells.size(); ++n)
            cells[n] = static_cast<std::int32_t>(n * 37 % 60000) - 30000;
        const std::vector<TouchPoint> touches(static_cast<std::size_t>(points), TouchPoint{1000, 2000, 300});
        round.push_back(
            RecordEncoder().Geometry(2, 32, 18).RawArrayBlock(cells, 2).TouchReport(touches, true).Take());
        round.push_back(RecordEncoder().TouchReport(touches, false).Take());
    }
    noise::FrameContentDecoder decoder;
    FrameJsonWriter writer(FrameJsonWriter::Link::With);
    const LinkCounts counts{
        .frames = 123456789, .bytes = 1, .badFrames = 2, .droppedFrames = 3, .lostBytes = 4};
    std::size_t lineBytes = 0;
    const auto writeRound = [&] {
        for (const Bytes& payload : round)
            lineBytes += writer.Line(*decoder.Decode(payload), 123456789, &counts).size();
    };
    writeRound();
    const std::size_t capacity = writer.LineCapacity();
    const std::size_t allocationsBefore = allocations;
    for (int n = 0; n < 200; ++n) writeRound();
    EXPECT_EQ(allocations, allocationsBefore);
    EXPECT_EQ(writer.LineCapacity(), capacity);
    EXPECT_GT(lineBytes, 200 * capacity) << "the lines were written";
}

}  // namespace
}  // namespace nimbra
