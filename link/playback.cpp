/*
 * Plays a recording on its own thread at a fixed pace. Start opens the path as a regular file and
 * launches Run, which takes one item from the reader per pass and decodes each frame. Stop clears
 * playing_ under passMutex_ and wakes the pass waits, so the thread ends and is joined.
 */
#include "link/playback.h"

#include <cerrno>

#include "diag/console_log.h"

namespace nimbra {

Playback::Playback(RunFlags& flags, SharedDeclaredLength& declaredLength, AcquisitionState& state,
                   ConsoleOutput& console, PlaybackView& view)
    : flags_(flags),
      declaredLength_(declaredLength),
      console_(console),
      view_(view),
      decoder_(state, console) {}

Playback::~Playback() {
    Stop();
}

bool Playback::Start(const std::filesystem::path& file, std::string& error) {
    // Stopping first ensures that only one thread ever reads from reader_.
    Stop();
    if (!reader_.Open(file, PacketFileReader::Source::RegularFile)) {
        error = "Cannot open " + file.string() + ": " + reader_.OpenError();
        return false;
    }
    playing_ = true;
    flags_.stopped = 0;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void Playback::Stop() {
    {
        std::lock_guard lock(passMutex_);
        // Changing playing_ under the mutex that the waits use means a wait cannot miss this
        // wake-up between testing its predicate and sleeping; the exchange sets stopped only when
        // playback was still on.
        if (playing_.exchange(false)) flags_.stopped = 1;
    }
    stopRequested_.notify_all();
    Join();
}

void Playback::Join() {
    // Skipping the join when called on the playback thread itself avoids the error a self-join
    // raises.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool Playback::WaitPasses(int passes) {
    std::unique_lock lock(passMutex_);
    // True when the whole wait ran out with playback still on, false as soon as playback is turned
    // off.
    return !stopRequested_.wait_for(lock, kPass * passes, [this] { return !playing_.load(); });
}

void Playback::Run() {
    console_.Colour(diag::kConsoleYellow, diag::kConsoleKeepBackground);
    using Kind = PacketFileReader::ItemKind;
    while (WaitPasses(1)) {
        // While paused, each pass is still waited but no byte is read, so the file position holds.
        if (flags_.paused) continue;
        const PacketFileReader::Item item = reader_.Next();
        if (item.kind == Kind::End || item.kind == Kind::TruncatedFrame) {
            if (reader_.ReadFailed()) console_.Console(" Playback: the file could not be read to its end\n");
            // The exchange lets only one of the end of the file and Stop turn playback off, so
            // PlaybackEnded is called only when the file ran out first.
            if (playing_.exchange(false)) {
                flags_.stopped = 1;
                view_.PlaybackEnded();
            }
            break;
        }
        if (item.kind == Kind::OversizeLength) {
            oversizeSkipped_.fetch_add(1);
            console_.Console(" Playback: skipped a frame header declaring more than 2040 bytes\n");
        } else if (item.kind == Kind::Frame) {
            framesPlayed_.fetch_add(1);
            declaredLength_.Publish(static_cast<std::int32_t>(item.payload.size()));
            if (!item.payload.empty()) decoder_.DecodePayload(item.payload);
            // A frame takes one pass in the loop and three more here: 4 passes of 3 ms, so a frame
            // every 12 ms, while a noise byte takes a single pass.
            WaitPasses(kPassesPerFrame - 1);
        }
    }
    console_.Colour(diag::kConsoleWhite, diag::kConsoleKeepBackground);
}

}  // namespace nimbra
