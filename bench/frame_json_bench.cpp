// JSON bytes per second written for a recording of the simulated device (32 x 18 16-bit frames with
// their touch reports), decoded and written as NDJSON lines on one thread, as nimbra-cli decode --json
// does. Beside it, the same lines written by hand with std::to_chars, for comparison only: what the
// JSON library's serialiser costs.
//
//   frame_json_bench [benchmark options]
//   frame_json_bench --packet-file FILE.dat [--megabytes N]   writes the recording (29 MB) and stops,
//                                                            for bench/decode_json_throughput.sh
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "link/frame_format.h"
#include "link/packet_file_reader.h"
#include "tools/frame_json.h"
#include "tools/noise/frame_content_decoder.h"
#include "tools/simulator/gesture_script.h"
#include "tools/simulator/raw_array_model.h"
#include "tools/simulator/uart_frame_payloads.h"

namespace nimbra {
namespace {

constexpr std::size_t kDefaultMegabytes = 29;
constexpr std::chrono::milliseconds kFramePeriod{23};  // about 43 frames a second at 500 000 baud

// The simulated device's stream: its opening frame, then measurements with the gesture script's
// fingers, until the file holds `bytes`.
std::vector<std::uint8_t> SimulatedRecording(std::size_t bytes) {
    const sim::ArrayShape shape{.columns = 32, .rows = 18, .sampleWidth = 2};
    sim::RawArrayModel array(shape.columns, shape.rows, shape.sampleWidth, 1);
    std::vector<std::uint8_t> file = EncodeFrame(sim::IntroductionPayload(0, shape));
    for (std::uint32_t sequence = 1; file.size() < bytes; ++sequence) {
        const std::vector<TouchPoint> touches = sim::GestureScript::TouchesAt(sequence * kFramePeriod);
        const std::vector<std::uint8_t> frame =
            EncodeFrame(sim::MeasurementPayload(sequence, shape, array.Render(touches), touches, true));
        file.insert(file.end(), frame.begin(), frame.end());
    }
    return file;
}

bool SaveRecording(const std::filesystem::path& path, std::size_t megabytes) {
    const std::vector<std::uint8_t> bytes = SimulatedRecording(megabytes << 20);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out && std::fclose(out) != 0) return false;
    return written;
}

// Made before the benchmarks run, so that none of them counts the simulation.
const std::filesystem::path& RecordingFile() {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "nimbra-frame-json-bench.dat";
    return file;
}

// Reads the recording and writes a line for each frame through `line` to /dev/null; the bytes written.
template <typename LineOf>
std::size_t WriteLines(LineOf&& line) {
    PacketFileReader reader;
    if (!reader.Open(RecordingFile())) std::exit(2);
    std::FILE* out = std::fopen("/dev/null", "wb");
    noise::FrameContentDecoder decoder;
    std::size_t written = 0;
    for (auto item = reader.Next(); item.kind != PacketFileReader::ItemKind::End; item = reader.Next()) {
        if (item.kind != PacketFileReader::ItemKind::Frame) continue;
        if (const noise::SourceFrame* frame = decoder.Decode(item.payload)) {
            const std::string& text = line(*frame);
            written += std::fwrite(text.data(), 1, text.size(), out);
        }
    }
    std::fclose(out);
    return written;
}

void DecodeAndWriteNdjson(benchmark::State& run) {
    FrameJsonWriter writer;
    std::size_t bytes = 0;
    for (auto _ : run)
        bytes += WriteLines([&](const noise::SourceFrame& frame) -> const std::string& {
            return writer.Line(frame, frame.frameNumber * 23'000);
        });
    run.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(DecodeAndWriteNdjson)->Unit(benchmark::kMillisecond);

void Append(std::string& line, std::int64_t value) {
    char digits[24];
    line.append(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr);
}

// The same keys and values as FrameJsonWriter's lines, written without the library.
const std::string& HandWrittenLine(std::string& line, const noise::SourceFrame& frame) {
    line.assign("{\"seq\":");
    Append(line, static_cast<std::int64_t>(frame.frameNumber));
    line += ",\"time_us\":";
    Append(line, static_cast<std::int64_t>(frame.frameNumber * 23'000));
    const ArrayGeometry& g = frame.geometry;
    const char* keys[] = {"sample_width", "columns",        "rows",       "column_offset",
                          "row_offset",   "window_columns", "window_rows"};
    const int values[] = {g.arraySampleWidth, g.arrayColumns,       g.arrayRows,      g.arrayColumnOffset,
                          g.arrayRowOffset,   g.arrayWindowColumns, g.arrayWindowRows};
    for (int n = 0; n < 7; ++n) {
        line.append(",\"").append(keys[n]).append("\":");
        Append(line, values[n]);
    }
    line += ",\"cells\":[";
    for (int row = 0; row < g.arrayWindowRows; ++row) {
        line += row == 0 ? "[" : ",[";
        for (int column = 0; column < g.arrayWindowColumns; ++column) {
            if (column > 0) line += ',';
            Append(line, frame.cells[static_cast<std::size_t>(row * g.arrayWindowColumns + column)]);
        }
        line += ']';
    }
    line += "],\"touches\":[";
    for (int n = 0; n < frame.touch.numPoints; ++n) {
        const TouchPoint& point = frame.touch.points[static_cast<std::size_t>(n)];
        line += n == 0 ? "{\"id\":" : ",{\"id\":";
        Append(line, n);
        line += ",\"x\":";
        Append(line, point.x);
        line += ",\"y\":";
        Append(line, point.y);
        line += ",\"z\":";
        Append(line, point.z);
        line += '}';
    }
    line += "]}\n";
    return line;
}

void DecodeAndWriteByHand(benchmark::State& run) {
    std::string line;
    std::size_t bytes = 0;
    for (auto _ : run)
        bytes += WriteLines([&](const noise::SourceFrame& frame) -> const std::string& {
            return HandWrittenLine(line, frame);
        });
    run.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(DecodeAndWriteByHand)->Unit(benchmark::kMillisecond);

// Decoding alone, to tell what the lines add.
void DecodeOnly(benchmark::State& run) {
    const std::string empty;
    for (auto _ : run) WriteLines([&](const noise::SourceFrame&) -> const std::string& { return empty; });
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(RecordingFile())));
}
BENCHMARK(DecodeOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nimbra

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--packet-file") {
        const std::size_t megabytes = argc >= 5 && std::string(argv[3]) == "--megabytes"
                                          ? std::strtoull(argv[4], nullptr, 10)
                                          : nimbra::kDefaultMegabytes;
        if (nimbra::SaveRecording(argv[2], megabytes)) return 0;
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 2;
    }
    if (!nimbra::SaveRecording(nimbra::RecordingFile(), nimbra::kDefaultMegabytes)) {
        std::fprintf(stderr, "cannot write %s\n", nimbra::RecordingFile().c_str());
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(nimbra::RecordingFile());
    return 0;
}
