#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "link/acquisition_state.h"
#include "link/replay_source.h"

namespace nimbra {

// The payload of the frame that opens a recording made from the middle of a stream: the array
// geometry (all seven bytes) and the screen size of `state`, laid out as the device sends them, so that
// the recording decodes on its own to the same geometry and screen size.
std::vector<std::uint8_t> DescribingPayload(const AcquisitionData& state);

// Writes a source's frames as a recording that plays on its own: when the source knows its start
// state, first a frame describing the stream (DescribingPayload), then every frame as the device sent
// it. Beside it goes the time index (link/recording_index.h) with the frames' times, the describing
// frame's at 0 like the first frame's; a source without recorded times gets no index, and an old index
// beside `file` is removed as it no longer matches.
//
// Both files are written in full to temporary files in the same folder and renamed into place only
// then, so a failed write leaves what was at `file` as it was. False, with the reason in words for the
// user in `error` (e.g. "cannot write to folder /media/usb: Permission denied"), when anything failed.
// Writes and flushes up to the source's size (tens of megabytes): call it off the user-interface thread.
bool WriteRecording(const ReplaySource& source, const std::filesystem::path& file, std::string& error);

}  // namespace nimbra
