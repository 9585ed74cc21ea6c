#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "link/frame_format.h"
#include "link/record_encoder.h"
#include "tests/support/temp_folder.h"
#include "tools/noise/noise_command.h"

namespace nimbra::testing {

// The noise command on files only: asking it for a device is a fault of the test.
inline int RunNoiseOnFiles(std::span<const std::string_view> arguments) {
    return cli::RunNoise(arguments, [](const cli::LiveRecording&) -> std::optional<std::string> {
        ADD_FAILURE() << "recording from a device";
        return "no device in this test";
    });
}

struct CommandResult {
    int exitCode = 0;
    std::string out;
    std::string err;
};

template <typename Command>
CommandResult RunCommand(Command command, const std::vector<std::string>& arguments) {
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    CommandResult result;
    result.exitCode = command(views);
    result.out = ::testing::internal::GetCapturedStdout();
    result.err = ::testing::internal::GetCapturedStderr();
    return result;
}

// A recording of a 2 × 2 window at column 1, row 0 of a 4 × 3 array of 16-bit samples, one frame per
// entry, each carrying its geometry and samples as the device sends them.
class Recording {
  public:
    using Cells = std::vector<std::int32_t>;

    Recording& Frame(const Cells& cells, int columns = 2, int rows = 2) {
        Append(EncodeFrame(
            RecordEncoder().Geometry(2, 4, 3, 1, 0, columns, rows).RawArrayBlock(cells, 2).Take()));
        return *this;
    }
    // Samples alone, as a device streams them after its first frame gave the geometry.
    Recording& SamplesOnly(const Cells& cells) {
        Append(EncodeFrame(RecordEncoder().RawArrayBlock(cells, 2).Take()));
        return *this;
    }
    Recording& Touch(const std::vector<TouchPoint>& points) {
        Append(EncodeFrame(RecordEncoder().TouchReport(points, true).Take()));
        return *this;
    }
    Recording& Message(std::string_view text) {
        Append(EncodeFrame(RecordEncoder().Message(text).Take()));
        return *this;
    }
    void Save(const std::filesystem::path& file) const { WriteBytes(file, bytes_); }
    // Where each frame starts in the file, in order.
    const std::vector<std::uint64_t>& FrameStarts() const { return frameStarts_; }

  private:
    void Append(const std::vector<std::uint8_t>& frame) {
        frameStarts_.push_back(bytes_.size());
        bytes_.insert(bytes_.end(), frame.begin(), frame.end());
    }
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint64_t> frameStarts_;
};

// Four frames of a 2 x 2 array whose node (0, 1) swings by 4 and node (0, 2) by 2, with a message
// between the first two; the second row is still.
inline Recording SwingingRecording() {
    return Recording()
        .Frame({102, 201, 300, 400})
        .Message("between frames")
        .Frame({98, 199, 300, 400})
        .Frame({102, 201, 300, 400})
        .Frame({98, 199, 300, 400});
}

}  // namespace nimbra::testing
