#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/device_link.h"
#include "link/payload_tap.h"
#include "tools/frame_json.h"
#include "tools/noise/frame_content_decoder.h"

namespace nimbra::cli {

// Writes the frames a live run decodes as NDJSON lines, with the link's counts, on a thread of its own:
// a slow reader of the output never holds up the run, and frames it cannot keep up with are left out
// (their numbers are missing from the lines). Like a recording, a file is created, or an existing one
// replaced, at the first line, so a run without frames leaves an existing file as it was; lines are
// flushed as written, so another program can follow the file while the run goes on. "-" is standard
// output. Memory stays the same however long the run: nothing is kept from one frame to the next.
class MonitorJson {
  public:
    // Taps the link's decoded payloads from now on; the run must not have started yet.
    MonitorJson(DeviceLink& link, std::string file);
    ~MonitorJson();
    MonitorJson(const MonitorJson&) = delete;
    MonitorJson& operator=(const MonitorJson&) = delete;

    // After the run: writes what is still waiting and ends the thread. False when the file could not
    // be created or written; Error() says why.
    bool Finish();
    // Turns true as soon as a write failed, for the run to stop.
    const std::atomic<bool>& Failed() const { return failed_; }
    const std::string& Error() const { return error_; }
    std::uint64_t LinesWritten() const { return linesWritten_; }
    // Frames that arrived while the output was too far behind, and so have no line.
    std::uint64_t FramesLeftOut() const { return framesLeftOut_; }

  private:
    void Run();
    bool Write(const std::string& line);
    LinkCounts Counts() const;

    DeviceLink& link_;
    const std::string file_;
    PayloadTap tap_;
    noise::FrameContentDecoder decoder_;  // the thread's
    FrameJsonWriter writer_{FrameJsonWriter::Link::With};
    std::vector<TappedPayload> batch_;                                   // the thread's
    std::FILE* out_ = nullptr;                                           // the thread's until it ends
    std::optional<std::chrono::steady_clock::time_point> firstArrived_;  // the thread's
    std::atomic<bool> stopping_{false};
    std::atomic<bool> failed_{false};
    std::string error_;  // the thread's until it ends
    std::atomic<std::uint64_t> linesWritten_{0};
    std::atomic<std::uint64_t> framesLeftOut_{0};
    std::thread thread_;  // last, so that it starts after the members it uses
};

}  // namespace nimbra::cli
