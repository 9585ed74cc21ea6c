#include "link/replay_cursor.h"

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

#include "link/console_output.h"
#include "link/frame_decoder.h"

namespace nimbra {

struct ReplayCursor::Checkpoint {
    AcquisitionData data;
    CellExtremes extremes;

    std::size_t Bytes() const { return sizeof(Checkpoint) + data.deviceMessage.capacity(); }
};

namespace {

// Checkpoints of the longest source stay within this; a checkpoint is about 110 kB.
constexpr std::size_t kCheckpointBudgetBytes = 48u << 20;
// Short sources get a checkpoint at least this often; decoding this many frames takes well under a
// millisecond.
constexpr std::size_t kShortestInterval = 64;

std::size_t IntervalFor(std::size_t frames) {
    const std::size_t most = kCheckpointBudgetBytes / (sizeof(AcquisitionData) + sizeof(CellExtremes)) - 1;
    return std::max(kShortestInterval, (frames + most - 1) / most);
}

// Frames decoded on the way to a seek's target were shown already or will be shown by the seek; their
// configuration lines must not reach the console again.
class DiscardedConsole final : public ConsoleOutput {
  public:
    void Console(std::string_view) override {}
    void Log(std::string_view) override {}
};

// Lets the player and the views have the cores first: checkpoints are only a head start for seeks.
// The lowest nice value rather than SCHED_IDLE: on a busy machine an idle-class thread waited so long
// for a core that the cursor's destructor took a few hundred milliseconds to stop it.
void LowestPriorityForThisThread() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
}

}  // namespace

// A private decoder going through the source's frames from a checkpoint, as playing would.
class ReplayCursor::Decoding {
  public:
    explicit Decoding(const ReplaySource& source) : source_(source), decoder_(state_, console_) {}

    void Resume(const Checkpoint& checkpoint) {
        state_.Modify([&](AcquisitionData& data) { data = checkpoint.data; });
        extremes_ = checkpoint.extremes;
    }

    // Decodes frame `frame`; false, with why, when it cannot be read. Frames without a payload are
    // played without decoding, as playback does.
    bool Decode(std::size_t frame, std::string& problem) {
        if (!source_.ReadPayload(frame, payload_, problem)) return false;
        if (!payload_.empty()) decoder_.DecodePayload(payload_);
        state_.Read([&](const AcquisitionData& data) {
            if (!extremes_.any) {
                extremes_.lowest = data.rawArray;
                extremes_.highest = data.rawArray;
                extremes_.any = true;
                return;
            }
            for (int cell = 0; cell < kRawArrayCells; ++cell) {
                extremes_.lowest[cell] = std::min(extremes_.lowest[cell], data.rawArray[cell]);
                extremes_.highest[cell] = std::max(extremes_.highest[cell], data.rawArray[cell]);
            }
        });
        return true;
    }

    // Copied in place: a state is too large to pass through the stack lightly.
    std::unique_ptr<const Checkpoint> MakeCheckpoint() const {
        auto checkpoint = std::make_unique<Checkpoint>();
        state_.Read([&](const AcquisitionData& data) { checkpoint->data = data; });
        checkpoint->extremes = extremes_;
        return checkpoint;
    }
    void Into(ReplayState& state) const {
        state_.Read([&](const AcquisitionData& data) { state.data = data; });
        state.extremes = extremes_;
    }

  private:
    const ReplaySource& source_;
    AcquisitionState state_;
    DiscardedConsole console_;
    FrameDecoder decoder_;
    std::vector<std::uint8_t> payload_;
    CellExtremes extremes_;
};

ReplayCursor::ReplayCursor(const ReplaySource& source, const AcquisitionData& start)
    : source_(source),
      interval_(IntervalFor(source.FrameCount())),
      checkpointsWanted_(source.FrameCount() / interval_ + 1) {
    checkpoints_.reserve(checkpointsWanted_);
    auto first = std::make_unique<const Checkpoint>(Checkpoint{source.StartState().value_or(start), {}});
    checkpointBytes_ = first->Bytes() + checkpoints_.capacity() * sizeof(checkpoints_[0]);
    checkpoints_.push_back(std::move(first));
}

ReplayCursor::~ReplayCursor() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopRequested_ = true;
    changed_.notify_all();
    if (builder_.joinable()) builder_.join();
}

void ReplayCursor::BuildCheckpointsAhead() {
    std::lock_guard lock(mutex_);
    if (builder_.joinable() || stopping_) return;
    builder_ = std::thread([this] { BuildAhead(); });
}

std::size_t ReplayCursor::CheckpointBytes() const {
    return checkpointBytes_.load();
}

std::size_t ReplayCursor::CheckpointsBuilt() const {
    std::lock_guard lock(mutex_);
    return checkpoints_.size();
}

void ReplayCursor::Publish(std::unique_ptr<const Checkpoint> checkpoint) {
    checkpointBytes_ += checkpoint->Bytes();
    checkpoints_.push_back(std::move(checkpoint));
    changed_.notify_all();
}

void ReplayCursor::BuildAhead() {
    LowestPriorityForThisThread();
    const auto decoding = std::make_unique<Decoding>(source_);
    std::string problem;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !seekExtending_; });
        if (stopping_ || buildBlocked_ || checkpoints_.size() >= checkpointsWanted_) return;
        const std::uint64_t claim = ++buildClaim_;
        const Checkpoint& from = *checkpoints_.back();
        const std::size_t first = (checkpoints_.size() - 1) * interval_;
        lock.unlock();

        decoding->Resume(from);
        bool made = true;
        for (std::size_t frame = first; frame < first + interval_ && made; ++frame) {
            made = !stopRequested_ && buildClaim_ == claim;
            if (made && !decoding->Decode(frame, problem)) {
                lock.lock();
                buildBlocked_ = true;
                return;
            }
        }

        if (!made) {
            lock.lock();
            continue;
        }
        auto checkpoint = decoding->MakeCheckpoint();
        lock.lock();
        if (buildClaim_ == claim && !seekExtending_) Publish(std::move(checkpoint));
    }
}

bool ReplayCursor::StateAfter(std::size_t frame, ReplayState& state, std::string& problem) {
    if (frame >= source_.FrameCount()) {
        problem = "there is no frame " + std::to_string(frame + 1) + ": the recording has " +
                  std::to_string(source_.FrameCount()) + " frames";
        return false;
    }
    const std::size_t target = (frame + 1) / interval_;
    const auto decoding = std::make_unique<Decoding>(source_);
    const Checkpoint* from = nullptr;
    std::size_t first = 0;
    bool extending = false;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return target < checkpoints_.size() || !seekExtending_; });
        if (target < checkpoints_.size()) {
            from = checkpoints_[target].get();
            first = target * interval_;
        } else {
            // Takes the frames past the last checkpoint from the builder: what it was making is dropped,
            // so that a seek never waits for a thread of the lowest priority.
            seekExtending_ = true;
            ++buildClaim_;
            extending = true;
            from = checkpoints_.back().get();
            first = (checkpoints_.size() - 1) * interval_;
        }
    }
    decoding->Resume(*from);
    bool read = true;
    for (std::size_t next = first; next <= frame; ++next) {
        if (!decoding->Decode(next, problem)) {
            read = false;
            break;
        }
        if (extending && (next + 1) % interval_ == 0) {
            auto checkpoint = decoding->MakeCheckpoint();
            std::lock_guard lock(mutex_);
            Publish(std::move(checkpoint));
        }
    }
    if (extending) {
        std::lock_guard lock(mutex_);
        seekExtending_ = false;
        changed_.notify_all();
    }
    decoding->Into(state);
    return read;
}

}  // namespace nimbra
