#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/acquisition_state.h"

namespace nimbra {

// The frames the player moves over: a recording on disk, or the frames a paused live run keeps for
// rewinding. Frames are numbered from 0 in the order they arrived. Implementations are safe to read
// from several threads at once (the player and the checkpoint builder).
class ReplaySource {
  public:
    virtual ~ReplaySource() = default;

    virtual std::size_t FrameCount() const = 0;
    // True when the times are the ones the frames arrived at; false when they are the steady pace of
    // a recording without a usable time index (12 ms a frame).
    virtual bool HasRecordedTimes() const = 0;
    // When frame `frame` arrived, in microseconds after the first frame; never decreasing.
    virtual std::uint64_t Microseconds(std::size_t frame) const = 0;
    // Copies the payload of frame `frame` into payload; false, with why in words for the user, when it
    // cannot be read (a file that shrank, an index entry that points at no frame).
    virtual bool ReadPayload(std::size_t frame, std::vector<std::uint8_t>& payload,
                             std::string& problem) const = 0;
    // The state before the first frame, when the source knows it (the frames a live run kept start
    // from a state taken as they were kept); none when it is the views' state as the source is opened.
    virtual std::optional<AcquisitionData> StartState() const { return std::nullopt; }
};

// Per cell of the raw array, the lowest and highest value over every frame played so far: what the
// array view's PEAK and JITTER modes accumulate, so that a seek can give them the figures that playing
// through would have left.
struct CellExtremes {
    std::array<std::int32_t, kRawArrayCells> lowest{};
    std::array<std::int32_t, kRawArrayCells> highest{};
    // False until the first frame has been taken in.
    bool any = false;
    bool operator==(const CellExtremes&) const = default;
};

// What the views read after a given frame: the decoded state and the cells' extremes.
struct ReplayState {
    AcquisitionData data;
    CellExtremes extremes;
};

}  // namespace nimbra
