#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "link/acquisition_state.h"
#include "link/console_output.h"
#include "link/frame_decoder.h"
#include "link/frame_format.h"
#include "link/packet_file_reader.h"
#include "link/record_encoder.h"
#include "link/recording_index.h"
#include "link/replay_source.h"
#include "tests/support/temp_folder.h"

namespace nimbra::testing {

// A recording made frame by frame, with the time index a recorder would write beside it.
struct RecordingFixture {
    std::vector<std::uint8_t> bytes;
    std::vector<std::vector<std::uint8_t>> payloads;  // of the frames, in order
    std::vector<RecordingIndexEntry> index;

    void AddFrame(const std::vector<std::uint8_t>& payload, std::uint64_t microseconds) {
        index.push_back({bytes.size(), microseconds});
        payloads.push_back(payload);
        const std::vector<std::uint8_t> frame = EncodeFrame(payload);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    // A frame whose checksum and end byte are wrong: playback decodes it all the same.
    void AddDamagedFrame(const std::vector<std::uint8_t>& payload, std::uint64_t microseconds) {
        AddFrame(payload, microseconds);
        bytes[bytes.size() - 1] ^= 0xFF;
        bytes[bytes.size() - 2] ^= 0x55;
    }
    void AddNoise(std::size_t count) { bytes.insert(bytes.end(), count, 0x7E); }

    std::vector<std::uint8_t> IndexBytes(std::size_t entries) const {
        const auto header = EncodeRecordingIndexHeader();
        std::vector<std::uint8_t> out(header.begin(), header.end());
        for (std::size_t i = 0; i < entries && i < index.size(); ++i) {
            const auto entry = EncodeRecordingIndexEntry(index[i]);
            out.insert(out.end(), entry.begin(), entry.end());
        }
        return out;
    }
    void Write(const std::filesystem::path& file, bool withIndex = true) const {
        WriteBytes(file, bytes);
        if (withIndex) WriteBytes(RecordingIndexPath(file), IndexBytes(index.size()));
    }
};

// Samples that vary from frame to frame and cell to cell, low and high, so that extremes move.
inline std::vector<std::int32_t> Samples(int cells, int frame, int range) {
    std::vector<std::int32_t> samples(static_cast<std::size_t>(cells));
    for (int cell = 0; cell < cells; ++cell)
        samples[static_cast<std::size_t>(cell)] =
            (frame * 37 + cell * 11 + (frame * cell) % 23) % range - range / 2;
    return samples;
}

// Constants of the mixed recording below.
inline constexpr int kMixedFrames = 300;
inline constexpr int kGeometryChangeFrame = 170;
inline constexpr int kDamagedFrame = 101;
inline constexpr int kEmptyFrame = 140;

// A recording that changes everything the views show: geometry and panel size first, raw arrays of
// 16-bit samples, touch reports with and without points (enough to wrap the touch history), a
// message, a damaged frame, noise between frames, a frame without payload, and half-way a new
// geometry of 8-bit samples in a window of the array.
inline RecordingFixture MixedRecording() {
    RecordingFixture fixture;
    std::uint64_t microseconds = 5000;
    for (int frame = 0; frame < kMixedFrames; ++frame) {
        RecordEncoder encoder;
        if (frame == 0) encoder.Message("first").Geometry(2, 8, 6).ScreenSize(2, 800, 480);
        if (frame == kGeometryChangeFrame) encoder.Geometry(1, 10, 7, 2, 1, 5, 4).Message("second");
        const bool narrow = frame >= kGeometryChangeFrame;
        if (frame % 9 != 4) {
            encoder.RawArrayBlock(Samples(narrow ? 20 : 48, frame, narrow ? 200 : 6000), narrow ? 1 : 2);
        }
        // Five reports a frame fill the touch history's 1200 entries and wrap round it.
        for (int report = 0; report < 5; ++report) {
            std::vector<TouchPoint> points;
            for (int p = 0; p < (frame + report) % 4; ++p)
                points.push_back({static_cast<std::int16_t>(frame + p),
                                  static_cast<std::int16_t>(3 * frame + report),
                                  static_cast<std::int16_t>(p)});
            encoder.TouchReport(points, frame % 2 == 0, static_cast<std::uint8_t>(frame));
        }
        if (frame == kEmptyFrame) encoder = RecordEncoder();
        if (frame == 60) encoder.ScreenSize(3, 1024, 600);
        if (frame == kDamagedFrame)
            fixture.AddDamagedFrame(encoder.Take(), microseconds);
        else
            fixture.AddFrame(encoder.Take(), microseconds);
        if (frame % 50 == 7) fixture.AddNoise(3);
        microseconds += 10'000 + static_cast<std::uint64_t>(frame % 5) * 300;
    }
    return fixture;
}

class SilentConsole final : public ConsoleOutput {
  public:
    void Console(std::string_view) override {}
    void Log(std::string_view) override {}
};

// What playing the file from its start through frame `last` leaves: every frame the reader finds is
// decoded, as playback decodes it, and the cells' extremes follow each frame.
inline ReplayState PlayedThrough(const std::filesystem::path& file, const AcquisitionData& start,
                                 std::size_t last) {
    AcquisitionState state;
    state.Modify([&](AcquisitionData& data) { data = start; });
    SilentConsole console;
    FrameDecoder decoder(state, console);
    PacketFileReader reader;
    ReplayState played;
    if (!reader.Open(file)) return played;
    std::size_t frame = 0;
    for (auto item = reader.Next(); item.kind != PacketFileReader::ItemKind::End && frame <= last;
         item = reader.Next()) {
        if (item.kind != PacketFileReader::ItemKind::Frame) continue;
        if (!item.payload.empty()) decoder.DecodePayload(item.payload);
        state.Read([&](const AcquisitionData& data) {
            CellExtremes& extremes = played.extremes;
            for (int cell = 0; cell < kRawArrayCells; ++cell) {
                const std::int32_t value = data.rawArray[cell];
                extremes.lowest[cell] = extremes.any ? std::min(extremes.lowest[cell], value) : value;
                extremes.highest[cell] = extremes.any ? std::max(extremes.highest[cell], value) : value;
            }
        });
        played.extremes.any = true;
        ++frame;
    }
    played.data = state.Snapshot();
    return played;
}

// The first difference between two states, in words; empty when they are the same.
inline std::string Difference(const ReplayState& a, const ReplayState& b) {
    const AcquisitionData& x = a.data;
    const AcquisitionData& y = b.data;
    if (x.rawArray != y.rawArray) return "raw array";
    if (x.historyCount != y.historyCount) return "history count";
    if (x.historyWriteIndex != y.historyWriteIndex) return "history write index";
    if (x.screenSizeX != y.screenSizeX || x.screenSizeY != y.screenSizeY ||
        x.screenSizeCode != y.screenSizeCode)
        return "screen size";
    if (std::memcmp(&x.geometry, &y.geometry, sizeof x.geometry) != 0) return "geometry";
    if (std::memcmp(&x.currentTouch, &y.currentTouch, sizeof x.currentTouch) != 0) return "current touch";
    if (std::memcmp(x.touchHistory.data(), y.touchHistory.data(), sizeof x.touchHistory) != 0)
        return "touch history";
    if (x.deviceMessage != y.deviceMessage) return "device message";
    if (x.framesDecoded != y.framesDecoded)
        return "frames decoded " + std::to_string(x.framesDecoded) + " against " +
               std::to_string(y.framesDecoded);
    if (!(a.extremes == b.extremes)) return "cell extremes";
    return {};
}

}  // namespace nimbra::testing
