/*
 * Runs the JSON-lines writer on its own thread. The constructor starts Run and then points the
 * link's decodedPayloads at the tap. Run drains the tap in batches, decodes each payload and
 * writes one line per decoded frame, with the link's counts. Finish unhooks the tap, asks the
 * thread to stop, joins it and closes the file. Finish does its work only while the thread is
 * joinable, so the destructor's call after an explicit Finish just returns the result.
 */
#include "tools/monitor_json.h"

#include <cerrno>
#include <cstring>

#include "tools/command_options.h"

namespace nimbra::cli {

namespace {

// The wait given to each Take in Run; stopping_ is read once per take.
constexpr std::chrono::milliseconds kTakeWait{100};

// Used in messages: standard output for a name IsStandardOutput accepts, else the path in single
// quotes.
std::string Named(const std::string& file) {
    return IsStandardOutput(file) ? "standard output" : "'" + file + "'";
}

}  // namespace

MonitorJson::MonitorJson(DeviceLink& link, std::string file)
    : link_(link), file_(std::move(file)), thread_([this] { Run(); }) {
    // From here on the link publishes its decoded payloads into tap_, which only Run drains.
    link_.decodedPayloads = &tap_;
}

MonitorJson::~MonitorJson() {
    Finish();
}

bool MonitorJson::Finish() {
    if (thread_.joinable()) {
        // Unhooked before stopping_ is set, so no payload can reach the tap after the thread's
        // final take; Wake then cuts the current wait short.
        link_.decodedPayloads = nullptr;
        stopping_ = true;
        tap_.Wake();
        thread_.join();
        // Standard output is never closed. A close failure is reported only if nothing failed
        // before, so the first cause stays in error_.
        if (out_ && out_ != stdout && std::fclose(out_) != 0 && !failed_) {
            error_ = "cannot write the JSON lines to " + Named(file_) + ": " + std::strerror(errno);
            failed_ = true;
        }
        out_ = nullptr;
    }
    return !failed_;
}

void MonitorJson::Run() {
    for (;;) {
        // Read before taking: every payload published before the run ended is in this take.
        const bool last = stopping_;
        tap_.Take(batch_, kTakeWait);
        for (const TappedPayload& payload : batch_) {
            // After a failed write the rest of the batch is dropped, but the loop goes on taking
            // until stopping, so the tap is still drained.
            if (failed_) break;
            // droppedBefore counts payloads the tap could not hold before this one; e.g. 3 adds 3
            // to FramesLeftOut and is passed to the decoder through CountUnseen.
            if (payload.droppedBefore > 0) {
                decoder_.CountUnseen(payload.droppedBefore);
                framesLeftOut_ += payload.droppedBefore;
            }
            const noise::SourceFrame* frame = decoder_.Decode(payload.bytes);
            // Times count from the first payload's arrival, even one that decodes to no frame, so
            // the first line's time can be above 0.
            if (!firstArrived_) firstArrived_ = payload.arrived;
            if (!frame) continue;
            const auto microseconds =
                std::chrono::duration_cast<std::chrono::microseconds>(payload.arrived - *firstArrived_)
                    .count();
            const LinkCounts counts = Counts();
            if (Write(writer_.Line(*frame, static_cast<std::uint64_t>(microseconds), &counts)))
                ++linesWritten_;
        }
        // Returns only when a take that began with stopping_ already set comes back empty; a
        // non-empty last take loops once more.
        if (last && batch_.empty()) return;
    }
}

bool MonitorJson::Write(const std::string& line) {
    if (!out_) {
        // Opened at the first line, so a run without frames neither creates nor truncates the
        // file; "w" replaces an existing one.
        out_ = IsStandardOutput(file_) ? stdout : std::fopen(file_.c_str(), "w");
        if (!out_) {
            error_ = "cannot create " + Named(file_) + ": " + std::strerror(errno);
            failed_ = true;
            return false;
        }
    }
    // Each line is flushed at once so a follower sees whole lines; a short write or a failed flush
    // sets failed_, and no further line is written.
    if (std::fwrite(line.data(), 1, line.size(), out_) != line.size() || std::fflush(out_) != 0) {
        error_ = "cannot write the JSON lines to " + Named(file_) + ": " + std::strerror(errno);
        failed_ = true;
        return false;
    }
    return true;
}

LinkCounts MonitorJson::Counts() const {
    const FramingCounters& framing = link_.assembler.Counters();
    return {.frames = framing.framesVerified,
            .bytes = link_.serial.Counters().bytesReceived,
            .badFrames = framing.BadFrames(),
            .droppedFrames = link_.frames.Dropped(),
            .lostBytes = link_.serial.Counters().bytesLost};
}

}  // namespace nimbra::cli
