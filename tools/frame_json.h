#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/noise/source_frame.h"

namespace nimbra {

// The link's counts since the run began, as monitor --stats prints them at the end.
struct LinkCounts {
    std::uint64_t frames = 0;
    std::uint64_t bytes = 0;
    std::uint64_t badFrames = 0;
    std::uint64_t droppedFrames = 0;
    std::uint64_t lostBytes = 0;
};

// Writes frames as NDJSON: one JSON object per frame and line, its keys always the same and in the
// same order (the README describes each):
//   {"seq":N,"time_us":T|null,"sample_width":W|null,"columns":C|null,"rows":R|null,
//    "column_offset":..,"row_offset":..,"window_columns":..,"window_rows":..,
//    "cells":[[..],..]|null,"touches":[{"id":0,"x":..,"y":..,"z":..},..]|null
//    [,"link":{"frames":..,"bytes":..,"bad_frames":..,"dropped_frames":..,"lost_bytes":..}]}
//
// Lines are written at the rate of a decoder that reads a file at full speed, so the writer keeps one
// JSON document whose shape follows the frames and changes only the numbers in it from frame to frame,
// and serialises it into one line buffer that is reused: once the writer has seen a frame's geometry and
// as many touch points, writing the frame allocates nothing.
class FrameJsonWriter {
  public:
    enum class Link { Without, With };

    explicit FrameJsonWriter(Link link = Link::Without);
    FrameJsonWriter(const FrameJsonWriter&) = delete;
    FrameJsonWriter& operator=(const FrameJsonWriter&) = delete;

    // The frame's line, ending in a newline; valid until the next call. `microseconds` is the frame's
    // time, when known; `link` is needed when the writer was made with the link's counts. A frame that
    // carried samples holds window rows × window columns of them.
    const std::string& Line(const noise::SourceFrame& frame, std::optional<std::uint64_t> microseconds,
                            const LinkCounts* link = nullptr);

    // What the line buffer holds room for, to show that it does not grow with the frames written.
    std::size_t LineCapacity() const { return line_.capacity(); }

  private:
    using Json = nlohmann::ordered_json;

    void SetGeometry(const noise::SourceFrame& frame);
    void SetCells(const noise::SourceFrame& frame);
    void SetTouches(const noise::SourceFrame& frame);
    void SetLink(const LinkCounts& link);

    Json document_;
    // Whichever of its array and null the document does not hold at the moment, kept so that a frame
    // without samples or touch report between two with them does not cost the arrays.
    Json spareCells_;
    Json spareTouches_;
    // Rows and touch points the document held once and holds no more, for the frames to come.
    Json::array_t spareRows_;
    Json::array_t sparePoints_;
    std::string line_;
    nlohmann::detail::serializer<Json> serializer_;
};

}  // namespace nimbra
